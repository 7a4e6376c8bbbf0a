#include "LensmereCLI/LensmereCLI.h"

#include "KestKit/Utilities/KestError.h"
#include "KestKit/Utilities/KestJSONWriter.h"
#include "LensmereCLI/CLIError.h"
#include "LensmereCLI/Commands.h"

#include <QFile>
#include <cerrno>
#include <cstring>

#include <charconv>
#include <cmath>
#include <exception>
#include <vector>

namespace {

struct CommandEntry {
    const char* word;
    const char* usage;  // the usage line after the program name
};

// The command table, in usage order. Commands that this build does not offer are absent, so their
// words are unknown and the usage does not promise them.
const std::vector<CommandEntry>& commands() {
    static const std::vector<CommandEntry> table = {
        {"info", "info <image> [--json]"},
        {"exif", "exif <image> [--json]"},
        {"focus-score", "focus-score <image> [--json]"},
        {"duplicates", "duplicates <folder> [--threshold 6] [--recursive] [--json]"},
        {"strip", "strip <image> [--json]"},
        {"convert",
         "convert <image> -o <out> [--format jpg|png|heic|avif|webp|jxl|tiff|pdf] [--quality 0.88] [--max-kb 500] "
         "[--profile srgb|p3|adobergb] [--dpi 300] [--strip] [--json]"},
        {"contact-sheet", "contact-sheet <folder> -o <out.pdf|png> [--cols 4] [--rows 5] [--json]"},
        {"stitch", "stitch <img1> <img2>... -o <out.png> [--vertical] [--json]"},
        {"ocr", "ocr <image> [--json]"},
        {"qr", "qr <image> [--json]"},
        {"doctor", "doctor [<image>] [--json]"},
    };
    return table;
}

void printError(const QString& description, bool json, const LensmereCLI::Output& output) {
    if (json) {
        output.json(QJsonObject{{"error", description}, {"ok", false}});
    } else {
        output.errorLine(QStringLiteral("Error: ") + description);
    }
}

// Runs `body` (which returns the exit code) and turns what it throws into the error output.
template <typename Body>
int guarded(bool json, const LensmereCLI::Output& output, Body body) {
    try {
        return body();
    } catch (const KestError& error) {
        printError(error.description(), json, output);
    } catch (const std::exception& error) {
        printError(QString::fromUtf8(error.what()), json, output);
    }
    return 1;
}

// An argument for an error text: valid UTF-8 as it is, every other byte as \xHH.
QString shownBytes(const QByteArray& bytes) {
    QString shown;
    for (qsizetype i = 0; i < bytes.size();) {
        // The longest valid prefix from here, one code point at a time.
        qsizetype length = 1;
        const uchar lead = uchar(bytes[i]);
        if (lead >= 0xF0)
            length = 4;
        else if (lead >= 0xE0)
            length = 3;
        else if (lead >= 0xC0)
            length = 2;
        const QByteArray piece = bytes.mid(i, length);
        if (lead >= 0x80 && (piece.size() != length || QFile::encodeName(QFile::decodeName(piece)) != piece)) {
            shown += QStringLiteral("\\x") + QString::number(lead, 16).toUpper().rightJustified(2, u'0');
            ++i;
            continue;
        }
        shown += QString::fromUtf8(piece);
        i += length;
    }
    return shown;
}

}  // namespace

QString LensmereCLI::usageText() {
    QString text = QStringLiteral("Lensmere CLI — Native Linux Photo Inspection, Culling & Processing\n\nUsage:\n");
    for (const CommandEntry& entry : commands()) {
        text += QStringLiteral("  lensmere-cli ") + QString::fromUtf8(entry.usage) + u'\n';
    }
    text += QStringLiteral("  lensmere-cli --version [--json]");
    return text;
}

void LensmereCLI::Output::write(FILE* stream, const QByteArray& bytes) const {
    const bool written = std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream) == size_t(bytes.size()) &&
                         std::fputc('\n', stream) != EOF && std::fflush(stream) == 0;
    if (!written && stream == out && outputFailure == 0) outputFailure = errno ? errno : EIO;
}

void LensmereCLI::Output::line(const QString& text) const {
    write(out, text.toUtf8());
}

void LensmereCLI::Output::errorLine(const QString& text) const {
    write(err, text.toUtf8());
}

void LensmereCLI::Output::json(const QJsonObject& object) const {
    write(out, KestJSONWriter::compact(object));
}

std::optional<QString> LensmereCLI::stringFlag(const QString& name, const QStringList& arguments) {
    const qsizetype index = arguments.indexOf(name);
    if (index < 0 || index + 1 >= arguments.size()) return std::nullopt;
    return arguments.at(index + 1);
}

std::optional<qint64> LensmereCLI::intFlag(const QString& name, const QStringList& arguments) {
    const std::optional<QString> value = stringFlag(name, arguments);
    if (!value) return std::nullopt;
    const QByteArray text = value->toUtf8();
    // One optional sign, then decimal digits only: from_chars alone would take neither "+" nor
    // refuse a sign it was handed twice.
    qsizetype start = (text.startsWith('+') || text.startsWith('-')) ? 1 : 0;
    if (start == text.size()) return std::nullopt;
    for (qsizetype i = start; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
    }
    const char* begin = text.constData() + (text.startsWith('+') ? 1 : 0);
    const char* end = text.constData() + text.size();
    qint64 result = 0;
    const auto [ptr, ec] = std::from_chars(begin, end, result);
    if (ec != std::errc() || ptr != end) return std::nullopt;
    return result;
}

std::optional<double> LensmereCLI::doubleFlag(const QString& name, const QStringList& arguments) {
    const std::optional<QString> value = stringFlag(name, arguments);
    if (!value) return std::nullopt;
    const QByteArray text = value->toUtf8();
    const char* begin = text.constData() + (text.startsWith('+') ? 1 : 0);
    const char* end = text.constData() + text.size();
    if (begin == end || *begin == '+') return std::nullopt;
    double result = 0;
    const auto [ptr, ec] = std::from_chars(begin, end, result, std::chars_format::general);
    if (ec != std::errc() || ptr != end || !std::isfinite(result)) return std::nullopt;
    return result;
}

bool LensmereCLI::boolFlag(const QString& name, const QStringList& arguments) {
    return arguments.contains(name);
}

std::pair<QString, QString> LensmereCLI::resolveVersionParts() {
    const QString version = QStringLiteral(LENSMERE_VERSION);
    const QString build = QStringLiteral(LENSMERE_BUILD);
    return {version.isEmpty() ? QStringLiteral("1.1.1") : version, build.isEmpty() ? QStringLiteral("102") : build};
}

void LensmereCLI::printVersion(bool json, const Output& output) {
    const auto [version, build] = resolveVersionParts();
    if (json) {
        output.json(QJsonObject{
            {"app", "Lensmere"},
            {"build", build},
            {"ok", true},
            {"summary", QStringLiteral("Lensmere CLI v%1 (build %2)").arg(version, build)},
            {"version", version},
        });
    } else {
        output.line(QStringLiteral("lensmere %1 (build %2)").arg(version, build));
    }
}

QStringList LensmereCLI::decodeArguments(const QList<QByteArray>& arguments) {
    QStringList decoded;
    decoded.reserve(arguments.size());
    for (const QByteArray& bytes : arguments) {
        QString text = QFile::decodeName(bytes);
        if (QFile::encodeName(text) != bytes) throw CLIError::unfaithfulArgument(shownBytes(bytes));
        decoded << std::move(text);
    }
    return decoded;
}

int LensmereCLI::dispatchRaw(const QList<QByteArray>& arguments, FILE* out, FILE* err, const PixelRoute& route) {
    QStringList decoded;
    const Output output{out, err};
    const int refused = guarded(arguments.contains("--json"), output, [&] {
        decoded = decodeArguments(arguments);
        return 0;
    });
    if (refused != 0) return refused;
    return dispatch(decoded, out, err, route);
}

int LensmereCLI::dispatch(const QStringList& arguments, FILE* out, FILE* err, const PixelRoute& route) {
    const Output output{out, err};
    const bool json = arguments.contains(QStringLiteral("--json"));
    QStringList commandList = arguments;
    commandList.removeAll(QStringLiteral("--json"));

    bool delegated = false;  // then the delegate has checked its own output
    const int code = [&] {
        if (commandList.isEmpty()) {
            output.line(usageText());
            return 0;
        }
        const QString word = commandList.first();
        if (word == "--version" || word == "-v" || word == "version") {
            printVersion(json, output);
            return 0;
        }
        if (word == "--help" || word == "-h" || word == "help") {
            output.line(usageText());
            return 0;
        }
        for (const CommandEntry& entry : commands()) {
            if (word != QLatin1String(entry.word)) continue;
            const CommandHandler handler = route.handlerFor ? route.handlerFor(word) : nullptr;
            if (!handler && route.delegate) {
                delegated = true;
                return guarded(json, output, [&] { return route.delegate(arguments, out, err); });
            }
            if (!handler) break;
            return guarded(json, output, [&] {
                handler(commandList.mid(1), json, output);
                return 0;
            });
        }
        output.errorLine(QStringLiteral("Unknown command: ") + word);
        output.line(usageText());
        return 2;
    }();

    // What the command printed may not have arrived (a full disk, a closed pipe): that is no success.
    if (delegated) return code;
    if (output.outputFailure == 0 && std::ferror(out)) output.outputFailure = EIO;
    if (output.outputFailure != 0) {
        output.errorLine(QStringLiteral("Error: Could not write the output: ") +
                         QString::fromLocal8Bit(std::strerror(output.outputFailure)));
        return 1;
    }
    return code;
}
