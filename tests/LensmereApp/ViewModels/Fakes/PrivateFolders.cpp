// The settings, data and runtime folders of this test program are private temporary folders, set
// before any test runs, so no test reads or writes the user's own.
#include <gtest/gtest.h>
#include <QByteArray>
#include <QDir>
#include <QTemporaryDir>

namespace {

class PrivateFolders final : public ::testing::Environment {
public:
    void SetUp() override {
        const QString root = folder.path();
        for (const char* name : {"config", "data", "runtime"})
            QDir().mkpath(root + "/" + name);
        QFile::setPermissions(root + "/runtime", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(root + "/config"));
        qputenv("XDG_DATA_HOME", QFile::encodeName(root + "/data"));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(root + "/runtime"));
        // The tests call the rendering seam and the encoder on their own thread on purpose; the
        // whole program under Xvfb runs with the GUI-thread check on.
        qputenv("LENSMERE_CHECK_GUI_THREAD", "0");
    }
    QTemporaryDir folder;
};

[[maybe_unused]] ::testing::Environment* const privateFolders = ::testing::AddGlobalTestEnvironment(new PrivateFolders);

}  // namespace
