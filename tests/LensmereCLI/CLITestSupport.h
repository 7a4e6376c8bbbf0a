#pragma once
// Runs the command-line program in-process, capturing what it prints, for the table tests.
#include "LensmereCLI/LensmereCLI.h"

#include <QStringList>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace CLITestSupport {

struct RunResult {
    std::string out;
    std::string err;
    int code = -1;
};

inline RunResult runCLI(const QStringList& arguments) {
    char* outBuf = nullptr;
    char* errBuf = nullptr;
    size_t outLen = 0, errLen = 0;
    FILE* out = open_memstream(&outBuf, &outLen);
    FILE* err = open_memstream(&errBuf, &errLen);
    RunResult result;
    result.code = LensmereCLI::run(arguments, out, err);
    std::fclose(out);
    std::fclose(err);
    result.out.assign(outBuf, outLen);
    result.err.assign(errBuf, errLen);
    std::free(outBuf);
    std::free(errBuf);
    return result;
}

}  // namespace CLITestSupport
