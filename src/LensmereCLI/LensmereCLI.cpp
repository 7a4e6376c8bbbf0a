#include "LensmereCLI/LensmereCLI.h"

#include "KestKit/Utilities/KestError.h"
#include "KestKit/Utilities/KestJSONWriter.h"
#include "LensmereCLI/Commands.h"

#include <charconv>
#include <cmath>
#include <exception>
#include <functional>

namespace {

using Handler = std::function<void(const QStringList&, bool, const LensmereCLI::Output&)>;

struct CommandEntry {
    const char* word;
    const char* usage;  // the usage line after the program name
    Handler handler;
};

// The command table, in usage order. Commands that this build does not offer are absent, so their
// words are unknown and the usage does not promise them.
const std::vector<CommandEntry>& commands() {
    static const std::vector<CommandEntry> table = {
        {"info", "info <image> [--json]", LensmereCommands::runInfo},
        {"exif", "exif <image> [--json]", LensmereCommands::runExif},
        {"focus-score", "focus-score <image> [--json]", LensmereCommands::runFocusScore},
        {"duplicates", "duplicates <folder> [--threshold 6] [--recursive] [--json]", LensmereCommands::runDuplicates},
        {"strip", "strip <image> [--json]", LensmereCommands::runStrip},
        {"convert",
         "convert <image> -o <out> [--format jpg|png|heic|avif|webp|jxl|tiff|pdf] [--quality 0.88] [--max-kb 500] "
         "[--profile srgb|p3|adobergb] [--dpi 300] [--strip] [--json]",
         LensmereCommands::runConvert},
        {"contact-sheet", "contact-sheet <folder> -o <out.pdf|png> [--cols 4] [--rows 5] [--json]",
         LensmereCommands::runContactSheet},
        {"stitch", "stitch <img1> <img2>... -o <out.png> [--vertical] [--json]", LensmereCommands::runStitch},
        {"ocr", "ocr <image> [--json]", LensmereCommands::runOCR},
        {"qr", "qr <image> [--json]", LensmereCommands::runQR},
        {"doctor", "doctor [<image>] [--json]", LensmereCommands::runDoctor},
    };
    return table;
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

void LensmereCLI::Output::line(const QString& text) const {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), out);
    std::fputc('\n', out);
    std::fflush(out);
}

void LensmereCLI::Output::errorLine(const QString& text) const {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), err);
    std::fputc('\n', err);
    std::fflush(err);
}

void LensmereCLI::Output::json(const QJsonObject& object) const {
    const QByteArray bytes = KestJSONWriter::compact(object);
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), out);
    std::fputc('\n', out);
    std::fflush(out);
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

int LensmereCLI::run(const QStringList& arguments, FILE* out, FILE* err) {
    const Output output{out, err};
    const bool json = arguments.contains(QStringLiteral("--json"));
    QStringList commandList = arguments;
    commandList.removeAll(QStringLiteral("--json"));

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
        try {
            entry.handler(commandList.mid(1), json, output);
            return 0;
        } catch (const KestError& error) {
            if (json) {
                output.json(QJsonObject{{"error", error.description()}, {"ok", false}});
            } else {
                output.errorLine(QStringLiteral("Error: ") + error.description());
            }
        } catch (const std::exception& error) {
            const QString description = QString::fromUtf8(error.what());
            if (json) {
                output.json(QJsonObject{{"error", description}, {"ok", false}});
            } else {
                output.errorLine(QStringLiteral("Error: ") + description);
            }
        }
        return 1;
    }
    output.errorLine(QStringLiteral("Unknown command: ") + word);
    output.line(usageText());
    return 2;
}
