#pragma once
// Runs the command-line program in-process, capturing what it prints, for the table tests.
#include "LensmereCLI/LensmereCLI.h"
#include "support/TestImages.h"
#include "support/TestMetadata.h"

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

// A photo whose texts and numbers take the report's careful roads: Unicode spaces around the make,
// byte order marks, a Latin-1 lens name, a software name of white space alone, "ſ" and "w" as GPS
// references, values on exact halves (rounded away from zero), a negative zero, a padded rating.
inline QString textTrapsPhoto(const QString& path) {
    EXPECT_TRUE(TestImages::writeJpeg(path, TestImages::makeGradient(48, 32), 90));
    EXPECT_TRUE(TestMetadata::tag(path, {{"Exif.Image.Make", QStringLiteral("\u3000 Kestcam\u00A0")},
                                         {"Exif.Image.Model", QStringLiteral("\uFEFF\uFEFFK-24")},
                                         {"Exif.Image.Software", QStringLiteral("\u2003")},
                                         {"Exif.GPSInfo.GPSLatitudeRef", QStringLiteral("\u017F")},
                                         {"Exif.GPSInfo.GPSLatitude", "10/1 30/1 0/1"},
                                         {"Exif.GPSInfo.GPSLongitudeRef", "w"},
                                         {"Exif.GPSInfo.GPSLongitude", "1/8"},
                                         {"Exif.Photo.FNumber", "1/4"},
                                         {"Exif.Photo.FocalLength", "5/2"},
                                         {"Exif.Photo.ExposureBiasValue", "0/-1"},
                                         {"Exif.GPSInfo.GPSAltitude", "1/4"},
                                         {"Xmp.xmp.Rating", QStringLiteral("\uFEFF 3 ")},
                                         {"Iptc.Application2.Keywords", "a/b\"c"}}));
    EXPECT_TRUE(TestMetadata::tagBytes(path, "Exif.Photo.LensModel",
                                       "Obj\xE9"
                                       "ctif"));
    return path;
}

}  // namespace CLITestSupport
