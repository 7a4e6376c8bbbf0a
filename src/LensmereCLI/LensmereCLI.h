#pragma once
// The command-line program: one command per run over the image services, text or one JSON object
// on standard output, exit code 0 (done), 1 (the command failed) or 2 (unknown command).
//
// Threading: everything runs synchronously on the calling thread. State: none survives a run.
// `run` writes to the given streams so tests can drive it in-process; the program's `main`
// passes stdout and stderr.
#include <QJsonObject>
#include <QStringList>
#include <cstdio>
#include <optional>
#include <utility>

class LensmereCLI {
public:
    // The whole run over the process arguments without the program path. Returns the exit code.
    static int run(const QStringList& arguments, FILE* out, FILE* err);

    // The value that follows the first element equal to `name`; none when there is none.
    static std::optional<QString> stringFlag(const QString& name, const QStringList& arguments);
    // `stringFlag` read as a decimal 64-bit integer (optional sign, digits only); none otherwise.
    static std::optional<qint64> intFlag(const QString& name, const QStringList& arguments);
    // `stringFlag` read as a finite decimal number; none for anything else (NaN and infinities included).
    static std::optional<double> doubleFlag(const QString& name, const QStringList& arguments);
    static bool boolFlag(const QString& name, const QStringList& arguments);

    // (version, build) compiled into the program.
    static std::pair<QString, QString> resolveVersionParts();

    // The usage text of the commands this build knows, without a trailing newline.
    static QString usageText();

    // Output helpers shared by the commands.
    struct Output {
        FILE* out;
        FILE* err;
        void line(const QString& text) const;
        void errorLine(const QString& text) const;
        // One compact JSON object and a newline.
        void json(const QJsonObject& object) const;
    };

private:
    static void printVersion(bool json, const Output& output);
};
