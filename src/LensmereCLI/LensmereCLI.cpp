/*
 * Carries Qt callers to the plain dispatch and back: arguments become UTF-8 std::strings,
 * `plainRoute` wraps the route's handlers, and a wrapped handler gets its word and arguments as
 * QStrings again. Output takes the opposite way, since the Qt `Output` encodes its text and writes
 * it through a plain `Output`. The errno of a failed write is the state the two sides share,
 * handed back after each write and once a handler returns. The flag readers work alone on the list
 * they are given and answer a missing or malformed value with nothing instead of an error.
 */
#include "LensmereCLI/LensmereCLI.h"

#include "KestKit/Utilities/KestError.h"
#include "KestKit/Utilities/KestJSONWriter.h"
#include "KestKit/Utilities/KestPlainText.h"
#include "LensmereCLI/CLIError.h"
#include "LensmereCLI/Commands.h"
#include "LensmereCLI/FrontEndCore.h"

#include <QStringDecoder>

#include <QFile>
#include <cerrno>
#include <cstring>

#include <charconv>
#include <cmath>
#include <exception>
#include <vector>

namespace {

// UTF-8 from the plain side as text, every character kept (QString::fromUtf8 would drop a leading
// byte order mark).
QString textOf(std::string_view bytes) {
    // Stateless makes each call complete in itself: a sequence cut off at the end of `bytes` is
    // replaced at once, not held back for a following call.
    QStringDecoder utf8(QStringDecoder::Utf8,
                        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    return utf8(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
}

LensmereFrontEnd::Arguments plainArguments(const QStringList& arguments) {
    LensmereFrontEnd::Arguments plain;
    plain.reserve(size_t(arguments.size()));
    for (const QString& argument : arguments)
        plain.push_back(argument.toUtf8().toStdString());
    return plain;
}

// The plain dispatch's route over the handlers of `route`.
LensmereFrontEnd::Route plainRoute(const LensmereCLI::PixelRoute& route) {
    LensmereFrontEnd::Route plain;
    // The lambdas copy the function pointer, so the returned route stays usable after `route` is
    // gone. `delegate` stays empty, which leaves the handlers as the only way to run a command.
    const auto handlerFor = route.handlerFor;
    plain.runsHere = [handlerFor](const std::string& word, const LensmereFrontEnd::Arguments&) {
        return handlerFor && handlerFor(textOf(word));
    };
    plain.run = [handlerFor](const std::string& word, const LensmereFrontEnd::Arguments& arguments, bool json,
                             const LensmereFrontEnd::Output& output) {
        QStringList texts;
        for (const std::string& argument : arguments)
            texts << textOf(argument);
        const LensmereCLI::Output qtOutput{output.out, output.err};
        handlerFor(textOf(word))(texts, json, qtOutput);
        // The handler noted its failures in `qtOutput`, which the dispatch cannot see; without
        // this copy a run whose output was lost could still end with exit code 0. An errno already
        // in `output` stays, since the first failure is the one to keep.
        if (output.outputFailure == 0) output.outputFailure = qtOutput.outputFailure;
    };
    return plain;
}

}  // namespace

QString LensmereCLI::usageText() {
    return textOf(LensmereFrontEnd::usageText());
}

void LensmereCLI::Output::write(FILE* stream, const QByteArray& bytes) const {
    // This temporary starts from the errno kept so far and gives it back below, so an early
    // failure is still known after later lines succeed.
    const LensmereFrontEnd::Output plain{out, err, outputFailure};
    if (stream == out)
        plain.line(std::string_view(bytes.constData(), size_t(bytes.size())));
    else
        plain.errorLine(std::string_view(bytes.constData(), size_t(bytes.size())));
    outputFailure = plain.outputFailure;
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
    // The first match decides: "--size 10 --size 20" gives "10". A name in last place has nothing
    // after it and counts as having no value.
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
    // A plus is skipped but a minus is left for from_chars to read: "+42" is parsed from the 4,
    // "-42" from the sign.
    const char* begin = text.constData() + (text.startsWith('+') ? 1 : 0);
    const char* end = text.constData() + text.size();
    qint64 result = 0;
    const auto [ptr, ec] = std::from_chars(begin, end, result);
    // Digits alone can still overflow: 9223372036854775808 is one above the largest qint64, so
    // from_chars reports an error and the flag has no value.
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
    // The whole value must be used up, so "1.5x" fails on `ptr`, while "1e3" passes as 1000.
    // from_chars reads "inf" and "nan" without an error, hence the separate isfinite.
    if (ec != std::errc() || ptr != end || !std::isfinite(result)) return std::nullopt;
    return result;
}

bool LensmereCLI::boolFlag(const QString& name, const QStringList& arguments) {
    return arguments.contains(name);
}

std::pair<QString, QString> LensmereCLI::resolveVersionParts() {
    const auto [version, build] = LensmereFrontEnd::versionParts();
    return {textOf(version), textOf(build)};
}

QStringList LensmereCLI::decodeArguments(const QList<QByteArray>& arguments) {
    QStringList decoded;
    decoded.reserve(arguments.size());
    for (const QByteArray& bytes : arguments) {
        // The check needs the bytes, because conversion replaces invalid ones and the original
        // name could no longer be told from the text.
        if (!KestPlainText::isFaithfulFileName(std::string_view(bytes.constData(), size_t(bytes.size()))))
            throw CLIError::unfaithfulArgument(textOf(KestPlainText::shownBytes(bytes.toStdString())));
        decoded << textOf(std::string_view(bytes.constData(), size_t(bytes.size())));
    }
    return decoded;
}

// Each element must end in a NUL, as its length is found by searching for one.
QStringList LensmereCLI::textArguments(int count, const char* const* arguments) {
    QStringList texts;
    for (int i = 0; i < count; ++i)
        texts << textOf(arguments[i]);
    return texts;
}

int LensmereCLI::dispatchRaw(const QList<QByteArray>& arguments, FILE* out, FILE* err, const PixelRoute& route) {
    LensmereFrontEnd::Arguments plain;
    plain.reserve(size_t(arguments.size()));
    for (const QByteArray& argument : arguments)
        plain.push_back(argument.toStdString());
    return LensmereFrontEnd::dispatchRaw(plain, out, err, plainRoute(route));
}

int LensmereCLI::dispatch(const QStringList& arguments, FILE* out, FILE* err, const PixelRoute& route) {
    // These arguments are already text, so they skip the byte check that `dispatchRaw` makes.
    return LensmereFrontEnd::dispatch(plainArguments(arguments), out, err, plainRoute(route));
}
