#include "LensmereCLI/LensmereCLI.h"

#include <QStringList>
#include <clocale>

int main(int argc, char** argv) {
    // Arguments arrive in the locale's encoding; read them as such, then let nothing else depend on it.
    std::setlocale(LC_CTYPE, "");
    QStringList arguments;
    for (int i = 1; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    std::setlocale(LC_NUMERIC, "C");
    return LensmereCLI::run(arguments, stdout, stderr);
}
