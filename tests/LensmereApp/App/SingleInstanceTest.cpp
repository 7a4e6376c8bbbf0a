/*
 * Exercises start() of SingleInstance over a socket in a temporary folder: the first start becomes
 * primary, later ones on the same path hand their list over and it comes out of the first one's
 * pathsReceived signal. The other test puts something at the path beforehand, and the role
 * returned tells whether it was replaced or left alone.
 */
#include "LensmereApp/App/SingleInstance.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QLocalServer>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <cstring>

TEST(SingleInstanceTest, ASecondLaunchHandsItsPathsToTheFirst) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("lensmere.socket"));
    SingleInstance first(path);
    ASSERT_EQ(first.start({}), SingleInstance::Role::primary);
    QSignalSpy received(&first, &SingleInstance::pathsReceived);

    // The literal is split before "ek" because a hex escape swallows every hex digit after it, and
    // e is one.
    const QStringList paths{QStringLiteral("/photos/a.jpg"), QString::fromUtf8("/photos/\xC3\xA7i\xC3\xA7"
                                                                               "ek.png")};
    SingleInstance second(path);
    EXPECT_EQ(second.start(paths), SingleInstance::Role::handedOver);
    // Both instances share this thread, so wait() has to run the event loop for the signal to
    // come; takeFirst() then empties the spy for the third launch.
    ASSERT_TRUE(received.wait(5000));
    EXPECT_EQ(received.takeFirst().at(0).toStringList(), paths);

    SingleInstance third(path);
    EXPECT_EQ(third.start({}), SingleInstance::Role::handedOver);
    ASSERT_TRUE(received.wait(5000));
    EXPECT_TRUE(received.takeFirst().at(0).toStringList().isEmpty());
}

TEST(SingleInstanceTest, AStaleSocketIsReplacedAndAForeignFileIsLeftAlone) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("lensmere.socket"));
    {
        // A socket file nobody listens on any more, as a crashed instance leaves it.
        const int descriptor = ::socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_GE(descriptor, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(path);
        // Strictly less, so the zeroed address keeps a terminating zero after the copied name.
        ASSERT_LT(size_t(name.size()), sizeof(address.sun_path));
        std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
        ASSERT_EQ(::bind(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
        ::close(descriptor);
        // Closing a bound Unix socket does not remove its file, which is what makes it stale.
        ASSERT_TRUE(QFile::exists(path));
    }
    SingleInstance revived(path);
    EXPECT_EQ(revived.start({}), SingleInstance::Role::primary);

    const QString plainFile = folder.filePath(QStringLiteral("not-a-socket"));
    QFile file(plainFile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("keep me");
    file.close();
    SingleInstance blocked(plainFile);
    EXPECT_EQ(blocked.start({}), SingleInstance::Role::standalone);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("keep me"));
    EXPECT_EQ(SingleInstance(QString()).start({}), SingleInstance::Role::standalone);
}
