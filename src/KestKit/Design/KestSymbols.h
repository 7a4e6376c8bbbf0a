#pragma once
// The one table from the symbol names the views use ("checkmark.circle.fill") to glyphs of the
// Material Design icon font (Debian's fonts-material-design-icons-iconfont). Views show a symbol
// as text in `kestSymbolFontFamily()`; a name that is not in the table gives no glyph, and the
// tests fail on any name a view uses that is missing here. Later views add their names below.
//
// Contract: constant table, safe from any thread; `kestSymbolFontFamily` needs a QGuiApplication
// and loads the font once.
#include <QList>
#include <QString>
#include <QStringView>
#include <optional>
#include <utility>

// The glyph's code point for a symbol name; none for a name not in the table.
std::optional<char32_t> kestSymbolCodePoint(QStringView name);
// The glyph as text; empty for a name not in the table.
QString kestSymbolGlyph(QStringView name);
// Every (symbol name, code point) pair, in table order.
const QList<std::pair<QString, char32_t>>& kestSymbolTable();
// The icon font's family ("Material Icons"), registered from the installed file when fontconfig
// does not list it; empty when the font is not installed.
QString kestSymbolFontFamily();
// Where the icon font is installed.
QString kestSymbolFontPath();
