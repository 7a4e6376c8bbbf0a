#pragma once
// Text rules on UTF-8 bytes, without Qt, for the parts of the system that must start without it (the
// command-line program's thin front end). The Qt side calls these same functions, so each rule below
// lives here only: where one matches what a Qt function does to a QString, it says which, because
// the two must give the same bytes.
// Pure functions; safe from any thread; nothing throws.
#include <string>
#include <string_view>

namespace KestPlainText {

// Well-formed UTF-8 as Qt's decoder takes it: no overlong form, no surrogate, nothing past U+10FFFF,
// no sequence cut short (noncharacters are text).
bool isValidUtf8(std::string_view bytes);
// Whether the bytes come back unchanged from text in the file-name encoding (QFile::decodeName and
// encodeName): valid UTF-8 that does not start with a byte order mark, which decoding drops.
bool isFaithfulFileName(std::string_view bytes);
// The bytes for an error text: every run that is a faithful file name as it is, each other byte as
// "\xHH".
std::string shownBytes(std::string_view bytes);

// Text a metadata block holds as bytes, as UTF-8: cut at the first NUL (Exif ASCII values carry one,
// or two strings), then UTF-8 when the bytes are valid UTF-8 (a leading byte order mark dropped),
// else Latin-1 (old IPTC and Exif writers used it).
std::string decodeStoredText(std::string_view bytes);
// Latin-1 bytes as UTF-8.
std::string latin1ToUtf8(std::string_view bytes);

// Without leading and trailing white space, as QString::trimmed: the ASCII controls \t to \r, the
// space, U+0085, U+00A0, U+1680, U+2000 to U+200A, U+2028, U+2029, U+202F, U+205F and U+3000,
// not U+FEFF. `text` is valid UTF-8.
std::string_view trimmed(std::string_view text);
// Whether valid UTF-8 `text` upper-cases (with Unicode's case mapping) to the single ASCII letter
// `upper`: "s" and "ſ" (U+017F) are "S".
bool upperCasesTo(std::string_view text, char upper);
// Lower case of ASCII letters and of the one other character whose lower case is ASCII (the Kelvin
// sign, U+212A, is "k"), as QString::toLower gives them; every other character as it is.
std::string asciiLower(std::string_view text);

// `value` with `decimals` digits after the point, rounded to nearest with ties away from zero, as
// QString::asprintf's "%.Nf" writes it (C's printf rounds an exact tie to even instead). Finite
// values only.
std::string fixed(double value, int decimals);

}  // namespace KestPlainText
