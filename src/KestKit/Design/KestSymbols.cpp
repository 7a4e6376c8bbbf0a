/*
 * Turns symbol names into characters of an icon font and finds the family name under which that
 * font can be used. The name lookups scan one constant table; the glyph lookup is built on the
 * code point lookup, so the two agree on which names are unknown. The font lookup is separate from
 * the table and registers the font file if the system does not offer the family. A view needs both
 * halves: the code points lie in Unicode's private use area, so text drawn in another family shows
 * a missing or unrelated glyph.
 */
#include "KestKit/Design/KestSymbols.h"

#include <QFontDatabase>
#include <array>

namespace {

// One table row, kept to plain constant data so that the whole table is built at compile time.
// Names have to be unique, because the lookup stops at the first match and a second row with the
// same name would never be reached. Code points may repeat: "pin" and "pin.fill" both give 0xf10d,
// and "eyedropper" shares 0xe3b8 with "eyedropper.halffull". A code point therefore does not lead
// back to a single name.
struct SymbolRow {
    // Points to a string literal, which lives as long as the program, so no row owns or frees
    // memory. The text is read as Latin-1 both in the lookup and in the listing. Keep names to
    // ASCII: a UTF-8 "é" would be taken as two separate characters and would not match the same
    // letter in a QString.
    const char* name;
    char32_t codePoint;  // from the font's codepoints list (scss/_variables.scss of the package)
};

// Symbol name → Material icon (its ligature name in the comment).
constexpr auto kSymbols = std::to_array<SymbolRow>({
    {"checkmark.circle.fill", 0xe86c},                                        // check_circle
    {"exclamationmark.triangle.fill", 0xe002},                                // warning
    {"leaf.fill", 0xea35},                                                    // eco
    {"sparkles", 0xe65f},                                                     // auto_awesome
    {"flame.fill", 0xef55},                                                   // local_fire_department
    {"chevron.down", 0xe5cf},                                                 // expand_more
    {"chevron.right", 0xe5cc},                                                // chevron_right
    {"chevron.left", 0xe5cb},                                                 // chevron_left
    {"xmark", 0xe5cd},                                                        // close
    {"minus", 0xe15b},                                                        // remove
    {"plus", 0xe145},                                                         // add
    {"crop", 0xe3be},                                                         // crop
    {"eyedropper.halffull", 0xe3b8},                                          // colorize
    {"backward.frame.fill", 0xe045},                                          // skip_previous
    {"forward.frame.fill", 0xe044},                                           // skip_next
    {"play.fill", 0xe037},                                                    // play_arrow
    {"pause.fill", 0xe034},                                                   // pause
    {"photo.badge.arrow.down", 0xe2c4},                                       // file_download
    {"arrow.left.and.right", 0xe8d4},                                         // swap_horiz
    {"folder", 0xe2c7},                                                       // folder
    {"doc.on.clipboard", 0xe14f},                                             // content_paste
    {"camera.viewfinder", 0xe3b4},                                            // center_focus_strong
    {"trash", 0xe872},                                                        // delete
    {"photo", 0xe410},                                                        // photo
    {"heart.fill", 0xe87d},                                                   // favorite
    {"heart", 0xe87e},                                                        // favorite_border
    {"magnifyingglass", 0xe8b6},                                              // search
    {"xmark.circle.fill", 0xe5c9},                                            // cancel
    {"folder.badge.gearshape", 0xe2c8},                                       // folder_open
    {"circle.slash", 0xe14b},                                                 // block
    {"star.fill", 0xe838},                                                    // star
    {"folder.badge.plus", 0xe2cc},                                            // create_new_folder
    {"rotate.right", 0xe41a},                                                 // rotate_right
    {"square.grid.2x2", 0xe9b0},                                              // grid_view
    {"rectangle.split.2x1", 0xe949},                                          // vertical_split
    {"square.lefthalf.filled", 0xe3b9},                                       // compare
    {"arrow.uturn.backward", 0xe166},                                         // undo
    {"arrow.uturn.forward", 0xe15a},                                          // redo
    {"pin", 0xf10d},                                                          // push_pin
    {"pin.fill", 0xf10d},                                                     // push_pin
    {"doc.on.doc", 0xe14d},                                                   // content_copy
    {"square.and.arrow.down", 0xe161},                                        // save
    {"square.and.arrow.up", 0xe6b8},                                          // ios_share
    {"rectangle.bottomthird.inset.filled", 0xe06c},                           // call_to_action
    {"sidebar.right", 0xf114},                                                // view_sidebar
    {"bubble.left.and.exclamationmark.bubble.right", 0xe87f},                 // feedback
    {"globe", 0xe894},                                                        // language
    {"desktopcomputer", 0xe30a},                                              // computer
    {"bolt.fill", 0xea0b},                                                    // bolt
    {"checkmark.shield.fill", 0xe8e8},                                        // verified_user
    {"arrow.triangle.2.circlepath", 0xe627},                                  // sync
    {"checkmark", 0xe5ca},                                                    // check
    {"wand.and.stars.inverse", 0xe663},                                       // auto_fix_high
    {"scope", 0xe1b3},                                                        // gps_fixed
    {"square.on.square.intersection.dashed", 0xe3e0},                         // filter_none
    {"rectangle.grid.3x2", 0xe8f0},                                           // view_module
    {"textformat.abc.dottedunderline", 0xe165},                               // text_format
    {"square.stack.3d.up", 0xe53b},                                           // layers
    {"printer", 0xe8ad},                                                      // print
    {"star", 0xe83a},                                                         // star_border
    {"minus.magnifyingglass", 0xe900},                                        // zoom_out
    {"plus.magnifyingglass", 0xe8ff},                                         // zoom_in
    {"arrow.left.arrow.right", 0xe8d4},                                       // swap_horiz
    {"square.on.square.dashed", 0xe3e0},                                      // filter_none
    {"viewfinder", 0xe3b5},                                                   // center_focus_weak
    {"text.viewfinder", 0xe5fa},                                              // document_scanner
    {"qrcode.viewfinder", 0xf206},                                            // qr_code_scanner
    {"safari", 0xe87a},                                                       // explore
    {"eyedropper", 0xe3b8},                                                   // colorize
    {"checkerboard.rectangle", 0xe3ec},                                       // grid_on
    {"doc.text.image", 0xe873},                                               // description
    {"camera.aperture", 0xe3af},                                              // camera
    {"eye.slash.fill", 0xe8f5},                                               // visibility_off
    {"square.and.pencil", 0xe745},                                            // edit_note
    {"checkmark.seal.fill", 0xef76},                                          // verified
    {"mappin.and.ellipse", 0xe55e},                                           // pin_drop
    {"slider.horizontal.3", 0xe429},                                          // tune
    {"pencil.tip", 0xe746},                                                   // draw
    {"macwindow", 0xe069},                                                    // web_asset
    {"info.circle", 0xe88f},                                                  // info_outline
    {"chart.bar.xaxis", 0xe26b},                                              // bar_chart
    {"crop.rotate", 0xe437},                                                  // crop_rotate
    {"rotate.left", 0xe419},                                                  // rotate_left
    {"arrow.left.and.right.righttriangle.left.righttriangle.right", 0xe3e8},  // flip
    {"arrow.up.and.down.righttriangle.up.righttriangle.down", 0xe8d5},        // swap_vert
    {"arrow.counterclockwise", 0xe042},                                       // replay
    {"camera.filters", 0xe43b},                                               // photo_filter
    {"wand.and.stars", 0xe664},                                               // auto_fix_normal
    {"star.square.on.square", 0xe431},                                        // collections_bookmark
    {"cube.transparent", 0xe9fe},                                             // view_in_ar
    {"cube.fill", 0xe84d},                                                    // 3d_rotation
    {"pencil.tip.crop.circle", 0xe3c9},                                       // edit
    {"cursorarrow", 0xe569},                                                  // near_me
    {"arrow.up.right", 0xf1e1},                                               // north_east
    {"line.diagonal", 0xf108},                                                // horizontal_rule
    {"rectangle", 0xe3c6},                                                    // crop_square
    {"rectangle.fill", 0xeb36},                                               // square
    {"circle", 0xe836},                                                       // radio_button_unchecked
    {"highlighter", 0xe25f},                                                  // highlight
    {"sun.max.fill", 0xe430},                                                 // wb_sunny
    {"magnifyingglass.circle.fill", 0xe8ff},                                  // zoom_in
    {"bandage.fill", 0xe3f3},                                                 // healing
    {"scribble.variable", 0xe155},                                            // gesture
    {"textformat", 0xe262},                                                   // text_fields
    {"1.circle.fill", 0xe400},                                                // looks_one
    {"drop.halffull", 0xe3a5},                                                // blur_on
    {"squareshape.split.3x3", 0xe3ec},                                        // grid_on
    {"xmark.bin", 0xe16c},                                                    // delete_sweep
    {"sparkles.rectangle.stack", 0xe660},                                     // auto_awesome_mosaic
    {"signature", 0xea3e},                                                    // history_edu
    {"person.and.background.dotted", 0xe416},                                 // portrait
    {"wand.and.rays", 0xe664},                                                // auto_fix_normal
    {"lock.fill", 0xe897},                                                    // lock
    {"lock.open", 0xe898},                                                    // lock_open
    {"square.stack.3d.up.fill", 0xe53b},                                      // layers
    {"rectangle.grid.3x2.fill", 0xe9b0},                                      // grid_view
    {"arrow.right", 0xe5c8},                                                  // arrow_forward
    // The feedback button and sheet, the version and logs viewer.
    {"ladybug.fill", 0xe868},                       // bug_report
    {"lightbulb.fill", 0xe90f},                     // lightbulb_outline
    {"bubble.left.and.bubble.right.fill", 0xe0bf},  // forum
    {"photo.on.rectangle.angled", 0xe413},          // photo_library
    {"plus.circle", 0xe148},                        // add_circle_outline
    {"tag.fill", 0xe54e},                           // local_offer
    {"clock.arrow.circlepath", 0xe889},             // history
    {"doc.text.magnifyingglass", 0xe880},           // find_in_page
    {"arrow.clockwise", 0xe5d5},                    // refresh
    // The memory pill and the offload banner.
    {"memorychip", 0xe322},                       // memory
    {"externaldrive.badge.timemachine", 0xe864},  // backup
    {"bolt.circle.fill", 0xe932},                 // offline_bolt
    // The credits views: sign-in, spending caps, warnings.
    {"qrcode", 0xef6b},                            // qr_code
    {"key.fill", 0xe0da},                          // vpn_key
    {"gauge.with.dots.needle.33percent", 0xe9e4},  // speed
    {"exclamationmark.octagon.fill", 0xe160},      // report
});

}  // namespace

// Compares the name with the rows in table order, without allocating or building an index, so the
// cost grows with the position of the row and an unknown name costs a full pass. The match is
// exact and case-sensitive: "Trash" does not find "trash". An empty or null view finds nothing,
// since no row has an empty name.
std::optional<char32_t> kestSymbolCodePoint(QStringView name) {
    // Whole strings are compared, not prefixes, so related names can stand in any order. Looking
    // up "pin.fill" passes over the "pin" row, because the lengths 8 and 3 differ, and stops at
    // the row after it.
    for (const SymbolRow& row : kSymbols)
        if (name == QLatin1String(row.name)) return row.codePoint;
    // An empty optional keeps "not found" apart from a code point, so callers need no reserved
    // number such as 0 and have to test the result before reading it.
    return std::nullopt;
}

// Makes the text that a view draws in the icon font. It depends on the table alone and does not
// check that the font is present, so a known name gives a non-empty string even when
// kestSymbolFontFamily returns an empty one.
QString kestSymbolGlyph(QStringView name) {
    const std::optional<char32_t> codePoint = kestSymbolCodePoint(name);
    // The length 1 is required: the optional holds a single value with no terminating zero, and
    // without a length fromUcs4 would read on past it until it met one. The address is valid
    // during the call, and the returned string has its own copy. For "trash" the value 0xe872
    // becomes a string of one QChar. A code point above 0xFFFF would become a surrogate pair, so
    // callers should not rely on a length of one if such a row is added.
    return codePoint ? QString::fromUcs4(&*codePoint, 1) : QString();
}

// Gives the table in Qt types, for code that has to walk through the rows instead of asking for
// one name. The reference stays valid until the program's static objects are destroyed, so callers
// can iterate over it without taking a copy.
const QList<std::pair<QString, char32_t>>& kestSymbolTable() {
    // Filled by the first call and shared by later ones. If several threads make the first call
    // together, the language lets one of them run the lambda while the others wait, so none sees a
    // half-filled list.
    static const QList<std::pair<QString, char32_t>> table = [] {
        QList<std::pair<QString, char32_t>> out;
        // Rows are copied one for one and nothing is merged, so shared code points stay visible:
        // "pin" and "pin.fill" appear as two pairs, both with 0xf10d. The length of the list is
        // the number of names, not of different glyphs.
        for (const SymbolRow& row : kSymbols)
            out.append({QString::fromLatin1(row.name), row.codePoint});
        return out;
    }();
    return table;
}

// Names the file without checking that it exists; a missing file shows up when
// kestSymbolFontFamily tries to register it. The path and the table belong together: a font with
// another code point layout would show wrong icons while the name lookups still succeed.
QString kestSymbolFontPath() {
    return QStringLiteral("/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf");
}

// Tries the family known to the system first, then the font file, and gives an empty string if
// both fail. The outcome of the first call is kept for the rest of the process, including the
// empty one, so a font installed while the program runs is not noticed until the next start.
QString kestSymbolFontFamily() {
    static const QString family = [] {
        const QString known = QStringLiteral("Material Icons");
        // Asking first avoids registering the file again when the system already lists the family.
        if (QFontDatabase::hasFamily(known)) return known;
        // The result is -1 when the file is missing or cannot be loaded as a font. A successful
        // registration is not undone here, because the cached family name depends on the font
        // staying registered.
        const int id = QFontDatabase::addApplicationFont(kestSymbolFontPath());
        // A failed registration has no families to ask for, so it is turned into an empty list and
        // the next line handles both kinds of failure in one test.
        const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
        // The name comes from the font itself, not from the constant above, so it is the one under
        // which Qt has registered the font. If the file declares several families, the first is
        // used. The test for an empty list has to come before first(), which must not be called on
        // a list without elements.
        return families.isEmpty() ? QString() : families.first();
    }();
    return family;
}
