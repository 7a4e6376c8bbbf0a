// The PNG chunk walk that runs before every decode, and what it saves: a file of a few kilobytes
// whose chunk claims gigabytes is refused without the decoders allocating what it claims.
#include "KestImageCore/Decode/KestImageLoader.h"
#include "KestImageCore/Decode/KestPNGChunkWalk.h"
#include "support/TestImages.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

namespace {

using Verdict = KestPNGChunkWalk::Verdict;

quint32 crc32Of(const QByteArray& bytes) {
    quint32 crc = 0xffffffffu;
    for (const char byte : bytes) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

QByteArray chunk(const char* type, const QByteArray& data, std::optional<quint32> statedLength = std::nullopt) {
    QByteArray out(4, '\0');
    qToBigEndian(statedLength.value_or(quint32(data.size())), out.data());
    const QByteArray body = QByteArray(type, 4) + data;
    out += body;
    QByteArray crc(4, '\0');
    qToBigEndian(crc32Of(body), crc.data());
    return out + crc;
}

// A 64 × 64 RGB PNG with `extra` between its header and its pixels.
QByteArray png(const QByteArray& extra = {}, std::optional<quint32> idatLength = std::nullopt) {
    QByteArray header(13, '\0');
    qToBigEndian(quint32(64), header.data());
    qToBigEndian(quint32(64), header.data() + 4);
    header[8] = 8;
    header[9] = 2;
    QByteArray rows;
    for (int y = 0; y < 64; ++y)
        rows += '\0' + QByteArray(64 * 3, char(0x80));
    const QByteArray packed = qCompress(rows).mid(4);  // the zlib stream without Qt's length prefix
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + extra + chunk("IDAT", packed, idatLength) +
           chunk("IEND", {});
}

// The peak resident memory a child process grows by while it runs `work`, in bytes; the child's
// exit code is `work`'s.
std::pair<qint64, int> peakGrowthOf(const std::function<int()>& work) {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) return {-1, -1};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeEnds[0]);
        ::alarm(300);  // a child that hangs (a library's lock held across the fork) fails the test
        const auto peak = [] {
            std::ifstream status("/proc/self/status");
            for (std::string line; std::getline(status, line);)
                if (line.rfind("VmHWM:", 0) == 0) return std::stoll(line.substr(6)) * 1024;
            return 0LL;
        };
        { std::ofstream("/proc/self/clear_refs") << "5"; }  // the peak starts from here
        const long long before = peak();
        const int code = work();
        const long long growth = peak() - before;
        [[maybe_unused]] const ssize_t written = ::write(pipeEnds[1], &growth, sizeof growth);
        ::_exit(code);
    }
    ::close(pipeEnds[1]);
    long long growth = -1;
    if (::read(pipeEnds[0], &growth, sizeof growth) != sizeof growth) growth = -1;
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return {growth, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

}  // namespace

TEST(KestPNGChunkWalk, JudgesTheChunkList) {
    const QByteArray sound = png();
    const QByteArray text = chunk("tEXt", "Comment\0hello");
    struct Case {
        const char* name;
        QByteArray bytes;
        Verdict verdict;
    };
    const Case cases[] = {
        {"plain", sound, Verdict::sound},
        {"text chunk", png(text), Verdict::sound},
        {"bytes after the end chunk", sound + "trailing", Verdict::sound},
        {"cut after a whole chunk", sound.left(33), Verdict::sound},
        {"not a PNG", "GIF89a......", Verdict::notPNG},
        {"signature only", sound.left(8), Verdict::sound},
        // Cut short in the image data or in a header: the decoders show what there is.
        {"cut inside the image data", sound.left(sound.size() - 20), Verdict::sound},
        {"cut inside a chunk header", sound.left(37), Verdict::sound},
        {"pixels longer than the file", png({}, 0x7ffffff0), Verdict::sound},
        {"text longer than the file", png(chunk("tEXt", "Comment\0x", 0x7ffffff0)), Verdict::chunkPastEnd},
        {"text cut short", png(chunk("tEXt", "Comment\0 some words")).left(33 + 14), Verdict::chunkPastEnd},
        {"length over 2^31", png(chunk("tEXt", "x", 0x80000000u)), Verdict::badChunk},
        {"type not letters", png(chunk("t3Xt", "x")), Verdict::badChunk},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(KestPNGChunkWalk::check(c.bytes), c.verdict);
        const QString path = dir.filePath("case.png");
        ASSERT_TRUE(TestImages::writeBytes(path, c.bytes));
        EXPECT_EQ(KestPNGChunkWalk::checkFile(path), c.verdict);
    }
    // Many small chunks past the file reader's window are walked like the bytes in memory; the
    // cut one lies 200 KB in, 13 of its 15 bytes there.
    QByteArray many;
    for (int i = 0; i < 20000; ++i)
        many += chunk("tEXt", QByteArray("k\0v", 3));
    ASSERT_TRUE(TestImages::writeBytes(dir.filePath("many.png"), png(many)));
    EXPECT_EQ(KestPNGChunkWalk::checkFile(dir.filePath("many.png")), Verdict::sound);
    ASSERT_TRUE(TestImages::writeBytes(dir.filePath("many-cut.png"), png(many).left(33 + 15 * 13331 + 13)));
    EXPECT_EQ(KestPNGChunkWalk::checkFile(dir.filePath("many-cut.png")), Verdict::chunkPastEnd);
}

// Each chunk type libpng allocates for, claiming 2 GiB in a file of 12 KB: the loader refuses it
// as damaged, whole or as a thumbnail, and the process grows by far less than the decoded-pixel
// bound (before, each decode cost 2.1 GB). The child decodes nothing: the refusal comes first.
TEST(KestPNGChunkWalk, ACraftedChunkCostsNoMemory) {
    QTemporaryDir dir;
    QStringList paths;
    for (const char* type : {"tEXt", "zTXt", "iTXt", "iCCP", "eXIf", "prVt"}) {
        const QByteArray filler = QByteArray("Comment\0", 8) + QByteArray(12000, 'x');
        const QByteArray bytes = png(chunk(type, filler, 0x7ffffff0));
        const QString path = dir.filePath(QStringLiteral("crafted-%1.png").arg(type));
        ASSERT_TRUE(TestImages::writeBytes(path, bytes));
        paths.append(path);
    }
    const auto [growth, code] = peakGrowthOf([&paths] {
        for (const QString& path : paths) {
            if (KestImageLoader::load(path).failure != KestDecodeFailure::corrupt) return 10;
            if (KestImageLoader::load(path, {.maxPixelSize = 160}).failure != KestDecodeFailure::corrupt) return 11;
            if (KestImageLoader::open(path)) return 12;
        }
        return 0;
    });
    EXPECT_EQ(code, 0);
    ASSERT_GE(growth, 0);
    EXPECT_LT(growth, qint64(64) << 20);
}
