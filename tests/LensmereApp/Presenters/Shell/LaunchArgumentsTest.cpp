/*
 * Checks how raw command-line arguments become absolute paths to open, with the working directory
 * and the existence test passed in so that no real files are needed.
 */
#include "LensmereApp/Presenters/Shell/LaunchArguments.h"

#include <gtest/gtest.h>

#include <QSet>

using namespace LaunchArguments;

TEST(LaunchArgumentsTest, OpensExistingPathsInOrderAndSkipsOptionsMissingAndUndecodableNames) {
    // The set holds cleaned absolute paths, so a match needs the argument resolved first:
    // “/data/shoot/” loses its slash and “../ana/./x.jpg” becomes /home/ana/x.jpg.
    const QSet<QString> existing{"/home/ana/photo.jpg", "/data/shoot", "/home/ana/x.jpg"};
    const auto exists = [&](const QString& path) { return existing.contains(path); };
    const QList<QByteArray> arguments{"-x", "photo.jpg",      "/nowhere/else.jpg",    "/data/shoot/",
                                      "",   "../ana/./x.jpg", QByteArray("x\xff.jpg")};
    const Selection selection = pathsToOpen(arguments, "/home/ana", exists);
    EXPECT_EQ(selection.paths, (QStringList{"/home/ana/photo.jpg", "/data/shoot", "/home/ana/x.jpg"}));
    // The byte 0xff cannot occur in UTF-8, so that name is reported apart, while options and
    // missing files are dropped without a trace.
    EXPECT_EQ(selection.skippedBadNames.size(), 1);
}

TEST(LaunchArgumentsTest, NothingExistingMeansNothingToOpen) {
    const Selection selection = pathsToOpen({"a.jpg", "--", "-"}, "/tmp", [](const QString&) { return false; });
    EXPECT_TRUE(selection.paths.isEmpty());
    EXPECT_TRUE(selection.skippedBadNames.isEmpty());
}
