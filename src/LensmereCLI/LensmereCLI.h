#pragma once
// The command-line program: one command per run over the image services, text or one JSON object
// on standard output, exit code 0 (done), 1 (the command failed) or 2 (unknown command).
//
// Threading: everything runs synchronously on the calling thread. State: none survives a run.
// `run` writes to the given streams so tests can drive it in-process; the program's `main`
// passes stdout and stderr. The program itself is a thin front end (`runFrontEnd`): the commands
// that need no pixels run in it, and the others in the pixel module of their family, loaded on
// first use (PixelModule.h), so that `--version`, help, `exif` and lossless `strip` never load the image
// engines.
#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QStringList>
#include <cstdio>
#include <optional>
#include <utility>

class LensmereCLI {
public:
    // Output helpers shared by the commands. A write that fails is remembered: the run then ends
    // with exit code 1, whatever the command did.
    struct Output {
        FILE* out;
        FILE* err;
        void line(const QString& text) const;
        void errorLine(const QString& text) const;
        // One compact JSON object and a newline.
        void json(const QJsonObject& object) const;
        // The errno of the first failed write to `out`; 0 while every write went through.
        mutable int outputFailure = 0;

    private:
        void write(FILE* stream, const QByteArray& bytes) const;
    };
    using CommandHandler = void (*)(const QStringList&, bool, const Output&);

    // Where the commands run: in this process, `handlerFor` giving the handler of a word (null for
    // a word it does not run). The dispatch itself is LensmereFrontEnd's, shared with the thin program.
    struct PixelRoute {
        CommandHandler (*handlerFor)(const QString& word) = nullptr;
    };

    // The whole run over the process arguments without the program path, every command in this
    // process. Returns the exit code.
    static int run(const QStringList& arguments, FILE* out, FILE* err);
    // The same over the arguments' bytes as the process received them: an argument that is no
    // valid text in the file-name encoding is refused (exit 1) instead of becoming another name.
    static int runRaw(const QList<QByteArray>& arguments, FILE* out, FILE* err);
    static int dispatch(const QStringList& arguments, FILE* out, FILE* err, const PixelRoute& route);
    static int dispatchRaw(const QList<QByteArray>& arguments, FILE* out, FILE* err, const PixelRoute& route);

    // Arguments the program has checked (faithful file names), as text.
    static QStringList textArguments(int count, const char* const* arguments);
    // The arguments as text. Throws CLIError::unfaithfulArgument for the first one whose bytes do
    // not come back from text unchanged.
    static QStringList decodeArguments(const QList<QByteArray>& arguments);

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
};
