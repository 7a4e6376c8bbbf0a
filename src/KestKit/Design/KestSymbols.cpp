#include "KestKit/Design/KestSymbols.h"

#include <QFontDatabase>
#include <array>

namespace {

struct SymbolRow {
    const char* name;
    char32_t codePoint;  // from the font's codepoints list (scss/_variables.scss of the package)
};

// Symbol name → Material icon (its ligature name in the comment).
constexpr std::array<SymbolRow, 56> kSymbols{{
    {"checkmark.circle.fill", 0xe86c},          // check_circle
    {"exclamationmark.triangle.fill", 0xe002},  // warning
    {"leaf.fill", 0xea35},                      // eco
    {"sparkles", 0xe65f},                       // auto_awesome
    {"flame.fill", 0xef55},                     // local_fire_department
    {"chevron.down", 0xe5cf},                   // expand_more
    {"chevron.right", 0xe5cc},                  // chevron_right
    {"chevron.left", 0xe5cb},                   // chevron_left
    {"xmark", 0xe5cd},                          // close
    {"minus", 0xe15b},                          // remove
    {"plus", 0xe145},                           // add
    {"crop", 0xe3be},                           // crop
    {"eyedropper.halffull", 0xe3b8},            // colorize
    {"backward.frame.fill", 0xe045},            // skip_previous
    {"forward.frame.fill", 0xe044},             // skip_next
    {"play.fill", 0xe037},                      // play_arrow
    {"pause.fill", 0xe034},                     // pause
    {"photo.badge.arrow.down", 0xe2c4},         // file_download
    {"arrow.left.and.right", 0xe8d4},           // swap_horiz
    {"folder", 0xe2c7},                         // folder
    {"doc.on.clipboard", 0xe14f},               // content_paste
    {"camera.viewfinder", 0xe3b4},              // center_focus_strong
    {"trash", 0xe872},                          // delete
    {"photo", 0xe410},                          // photo
    {"heart.fill", 0xe87d},                     // favorite
    {"heart", 0xe87e},                          // favorite_border
    {"magnifyingglass", 0xe8b6},                // search
    {"xmark.circle.fill", 0xe5c9},              // cancel
    {"folder.badge.gearshape", 0xe2c8},         // folder_open
    {"circle.slash", 0xe14b},                   // block
    {"star.fill", 0xe838},                      // star
    {"folder.badge.plus", 0xe2cc},              // create_new_folder
    {"rotate.right", 0xe41a},                   // rotate_right
    {"square.grid.2x2", 0xe9b0},                // grid_view
    {"rectangle.split.2x1", 0xe949},            // vertical_split
    {"square.lefthalf.filled", 0xe3b9},         // compare
    {"arrow.uturn.backward", 0xe166},           // undo
    {"arrow.uturn.forward", 0xe15a},            // redo
    {"pin", 0xf10d},                            // push_pin
    {"pin.fill", 0xf10d},                       // push_pin
    {"doc.on.doc", 0xe14d},                     // content_copy
    {"square.and.arrow.down", 0xe161},          // save
    {"square.and.arrow.up", 0xe6b8},            // ios_share
    {"rectangle.bottomthird.inset.filled", 0xe06c}, // call_to_action
    {"sidebar.right", 0xf114},                  // view_sidebar
    {"bubble.left.and.exclamationmark.bubble.right", 0xe87f}, // feedback
    {"globe", 0xe894},                          // language
    {"wand.and.stars.inverse", 0xe663},         // auto_fix_high
    {"scope", 0xe1b3},                          // gps_fixed
    {"square.on.square.intersection.dashed", 0xe3e0}, // filter_none
    {"rectangle.grid.3x2", 0xe8f0},             // view_module
    {"textformat.abc.dottedunderline", 0xe165}, // text_format
    {"square.stack.3d.up", 0xe53b},             // layers
    {"printer", 0xe8ad},                        // print
    {"rectangle.grid.3x2.fill", 0xe9b0},        // grid_view
    {"arrow.right", 0xe5c8},                    // arrow_forward
}};

}  // namespace

std::optional<char32_t> kestSymbolCodePoint(QStringView name) {
    for (const SymbolRow& row : kSymbols)
        if (name == QLatin1String(row.name)) return row.codePoint;
    return std::nullopt;
}

QString kestSymbolGlyph(QStringView name) {
    const std::optional<char32_t> codePoint = kestSymbolCodePoint(name);
    return codePoint ? QString::fromUcs4(&*codePoint, 1) : QString();
}

const QList<std::pair<QString, char32_t>>& kestSymbolTable() {
    static const QList<std::pair<QString, char32_t>> table = [] {
        QList<std::pair<QString, char32_t>> out;
        for (const SymbolRow& row : kSymbols) out.append({QString::fromLatin1(row.name), row.codePoint});
        return out;
    }();
    return table;
}

QString kestSymbolFontPath() {
    return QStringLiteral("/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf");
}

QString kestSymbolFontFamily() {
    static const QString family = [] {
        const QString known = QStringLiteral("Material Icons");
        if (QFontDatabase::hasFamily(known)) return known;
        const int id = QFontDatabase::addApplicationFont(kestSymbolFontPath());
        const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
        return families.isEmpty() ? QString() : families.first();
    }();
    return family;
}
