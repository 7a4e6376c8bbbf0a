#pragma once
// The design tokens as one QML singleton (`Tokens` in the module KestKit.Design): glass colours,
// text styles as pixel sizes (font.pixelSize; never point sizes), the interface and icon fonts,
// the palettes' colours and the symbol glyphs. It only forwards the C++ tables, so views bind and
// never hold a colour or size of their own. Main thread only, like every QML object.
#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QObject>
#include <QString>
#include <QVariantList>

class KestDesignTokens : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Tokens)
    QML_SINGLETON

    Q_PROPERTY(QColor surface1 READ surface1 CONSTANT)
    Q_PROPERTY(QColor surface2 READ surface2 CONSTANT)
    Q_PROPERTY(QColor surface3 READ surface3 CONSTANT)
    Q_PROPERTY(QColor borderSubtle READ borderSubtle CONSTANT)
    Q_PROPERTY(QColor borderStrong READ borderStrong CONSTANT)
    Q_PROPERTY(QColor textPrimary READ textPrimary CONSTANT)
    Q_PROPERTY(QColor textSecondary READ textSecondary CONSTANT)
    Q_PROPERTY(QColor textMuted READ textMuted CONSTANT)
    Q_PROPERTY(QColor success READ success CONSTANT)
    Q_PROPERTY(QColor warning READ warning CONSTANT)
    Q_PROPERTY(QColor danger READ danger CONSTANT)
    Q_PROPERTY(QColor accentViolet READ accentViolet CONSTANT)
    Q_PROPERTY(QColor accentCyan READ accentCyan CONSTANT)

    Q_PROPERTY(int largeTitle READ largeTitle CONSTANT)
    Q_PROPERTY(int title READ title CONSTANT)
    Q_PROPERTY(int title2 READ title2 CONSTANT)
    Q_PROPERTY(int title3 READ title3 CONSTANT)
    Q_PROPERTY(int headline READ headline CONSTANT)
    Q_PROPERTY(int body READ body CONSTANT)
    Q_PROPERTY(int callout READ callout CONSTANT)
    Q_PROPERTY(int subheadline READ subheadline CONSTANT)
    Q_PROPERTY(int footnote READ footnote CONSTANT)
    Q_PROPERTY(int caption READ caption CONSTANT)
    Q_PROPERTY(int caption2 READ caption2 CONSTANT)

    Q_PROPERTY(QString fontFamily READ fontFamily CONSTANT)
    Q_PROPERTY(QString symbolFontFamily READ symbolFontFamily CONSTANT)

public:
    explicit KestDesignTokens(QObject* parent = nullptr);

    QColor surface1() const;
    QColor surface2() const;
    QColor surface3() const;
    QColor borderSubtle() const;
    QColor borderStrong() const;
    QColor textPrimary() const;
    QColor textSecondary() const;
    QColor textMuted() const;
    QColor success() const;
    QColor warning() const;
    QColor danger() const;
    QColor accentViolet() const;
    QColor accentCyan() const;

    int largeTitle() const;
    int title() const;
    int title2() const;
    int title3() const;
    int headline() const;
    int body() const;
    int callout() const;
    int subheadline() const;
    int footnote() const;
    int caption() const;
    int caption2() const;

    QString fontFamily() const;
    QString symbolFontFamily() const;

    // The glyph of a symbol name; empty for a name not in the table.
    Q_INVOKABLE QString symbol(const QString& name) const;
    // A palette's accent and its three ground stops; an unknown palette name gives deepIndigo's,
    // the program's own palette.
    Q_INVOKABLE QColor accentColor(const QString& palette) const;
    // The colour of a control's named accent: "green", "red", "orange", "secondary", "indigo", "purple"; any other
    // name (the controls say "accent") is the application palette's highlight, the window's own accent.
    Q_INVOKABLE QColor accent(const QString& name) const;
    Q_INVOKABLE QVariantList groundStops(const QString& palette) const;
};
