#pragma once
// Runs the command-line program in-process, capturing what it prints, for the table tests.
#include "LensmereCLI/LensmereCLI.h"

#include <gtest/gtest.h>
#include <QStringList>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace CLITestSupport {

struct RunResult {
    std::string out;
    std::string err;
    int code = -1;
};

// `run` (every command in this process) over text, or `runRaw` over argument bytes.
template <typename Arguments, typename Runner>
inline RunResult runCapturing(const Arguments& arguments, Runner runner) {
    char* outBuf = nullptr;
    char* errBuf = nullptr;
    size_t outLen = 0, errLen = 0;
    FILE* out = open_memstream(&outBuf, &outLen);
    FILE* err = open_memstream(&errBuf, &errLen);
    RunResult result;
    result.code = runner(arguments, out, err);
    std::fclose(out);
    std::fclose(err);
    result.out.assign(outBuf, outLen);
    result.err.assign(errBuf, errLen);
    std::free(outBuf);
    std::free(errBuf);
    return result;
}

inline RunResult runCLI(const QStringList& arguments) {
    return runCapturing(arguments, [](const QStringList& a, FILE* o, FILE* e) { return LensmereCLI::run(a, o, e); });
}

inline RunResult runCLIRaw(const QList<QByteArray>& arguments) {
    return runCapturing(arguments,
                        [](const QList<QByteArray>& a, FILE* o, FILE* e) { return LensmereCLI::runRaw(a, o, e); });
}

// One row of a command table: the arguments and exactly what the run must print and return.
struct Row {
    QStringList arguments;
    std::string out;
    std::string err;
    int code;
};

inline void expectRows(const std::vector<Row>& rows) {
    for (const Row& row : rows) {
        SCOPED_TRACE(row.arguments.join(' ').toStdString());
        const RunResult result = runCLI(row.arguments);
        EXPECT_EQ(result.out, row.out);
        EXPECT_EQ(result.err, row.err);
        EXPECT_EQ(result.code, row.code);
    }
}

}  // namespace CLITestSupport
