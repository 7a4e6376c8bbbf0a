// The runs that have every command in one process: the tests, and anything else that links the
// library instead of starting the program.
#include "LensmereCLI/Commands.h"

namespace {

LensmereCLI::CommandHandler everyHandler(const QString& word) {
    if (word == QLatin1String("exif")) return LensmereCommands::runExif;
    if (word == QLatin1String("strip")) return LensmereCommands::runStrip;
    if (word == QLatin1String("qr")) return LensmereCommands::runQR;
    return LensmereCommands::imageHandler(word);
}

}  // namespace

int LensmereCLI::run(const QStringList& arguments, FILE* out, FILE* err) {
    return dispatch(arguments, out, err, PixelRoute{&everyHandler});
}

int LensmereCLI::runRaw(const QList<QByteArray>& arguments, FILE* out, FILE* err) {
    return dispatchRaw(arguments, out, err, PixelRoute{&everyHandler});
}
