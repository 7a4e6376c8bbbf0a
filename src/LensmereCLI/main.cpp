#include "LensmereCLI/LensmereCLI.h"

#include <clocale>

int main(int argc, char** argv) {
    // Arguments arrive as bytes in the locale's encoding; they are checked and read as such, then
    // nothing else depends on the locale.
    std::setlocale(LC_CTYPE, "");
    QList<QByteArray> arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QByteArray(argv[i]);
    std::setlocale(LC_NUMERIC, "C");
    return LensmereCLI::runFrontEnd(arguments, stdout, stderr);
}
