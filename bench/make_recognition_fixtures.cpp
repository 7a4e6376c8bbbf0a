// Writes the files the recognition benchmark reads, deterministically, into a folder:
//   page.png        an A5 page of printed text at 300 dpi (1748 × 2480)
//   sign.jpg        a 12-megapixel photo-like scene with a sign of two text lines
//   qr.png          a pure QR code (600 × 600)
//   photo-qr.jpg    a 12-megapixel photo-like scene (4000 × 3000) with a QR code in it
//   expected-*.txt  the text each file holds (the page's and the sign's lines, the QR payload)
//   make_recognition_fixtures <folder>
#define ZX_USE_UTF8 1
#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRandomGenerator>
#include <cstdio>

namespace {

// Feeds both the drawn codes and expected-qr.txt, so the two cannot drift apart.
const char* const kQRPayload = "https://kestrolyn.example/lensmere/bench?run=1";

// Drawn on the page and written to expected-page.txt from this one list. Lines are not wrapped, so
// each must fit between x = 160 and the right edge at 1748. The empty entry is the paragraph gap
// and is left out of the expected text.
const QStringList kPage = {
    "Lensmere reads the pages it is given with care.",
    "Every line of this page was set in Inter or DejaVu Sans",
    "at a size a printer would use for a letter or a report,",
    "so the text recognition meets what a scanner delivers.",
    "The quick brown fox jumps over the lazy dog 1234567890.",
    "Photographs, receipts and signs are read the same way:",
    "the decoded image goes to the engine at its full size,",
    "and the lines come back in the order they are read.",
    "Kestrel, harrier, falcon, owl: birds of prey at dusk.",
    "A second paragraph follows after a wider gap below.",
    "",
    "Numbers matter too: 3.14159, 2026-05-01, 42 percent.",
    "Mixed case words like CamelCase and ALL CAPS appear.",
    "The benchmark compares this reading with the tesseract",
    "command on the same file, in the same run, line by line.",
    "When both agree, the program's own work is the rest.",
    "Short lines end here.",
};

// Sized in pixels, not points, so the 300 dpi set on the page does not change the glyph size.
// DejaVu Sans is the fallback where Inter is missing.
QFont textFont(int pixelSize, bool bold = false) {
    QFont font;
    font.setFamilies({QStringLiteral("Inter"), QStringLiteral("DejaVu Sans")});
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

// Background clutter for the photo-like scenes. The generator is seeded by the caller, so a scene
// does not change from run to run, and the two photos use different seeds. It leaves the painter
// without a pen.
void scenery(QPainter& painter, int width, int height, quint32 seed) {
    QLinearGradient gradient(0, 0, width, height);
    gradient.setColorAt(0, QColor(70, 100, 140));
    gradient.setColorAt(1, QColor(190, 160, 110));
    painter.fillRect(0, 0, width, height, gradient);
    QRandomGenerator random(seed);
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < 400; ++i) {
        painter.setBrush(QColor(int(random.bounded(256)), int(random.bounded(256)), int(random.bounded(256)), 70));
        // bounded() excludes its limit, so for 4000 x 3000 the radii run to 333 and 250; the + 1
        // keeps the limit above zero for tiny sizes. The alpha of 70 lets overlapping ellipses
        // show through one another.
        painter.drawEllipse(QPointF(random.bounded(width), random.bounded(height)), random.bounded(width / 12 + 1),
                            random.bounded(height / 12 + 1));
    }
}

QImage qrCode(int side) {
    // The margin of 4 is the quiet zone, counted in modules, that readers need to find the code.
    const ZXing::BitMatrix matrix =
        ZXing::MultiFormatWriter(ZXing::BarcodeFormat::QRCode).setMargin(4).encode(kQRPayload, side, side);
    // Takes its size from the matrix, not from `side`, so the loops below cover exactly the pixels
    // there are. A set bit is a dark module.
    QImage image(matrix.width(), matrix.height(), QImage::Format_RGB32);
    for (int y = 0; y < matrix.height(); ++y)
        for (int x = 0; x < matrix.width(); ++x)
            image.setPixel(x, y, matrix.get(x, y) ? 0xFF000000u : 0xFFFFFFFFu);
    return image;
}

// Skips empty lines, so the page's 17 entries give 16 lines of text. False when the file cannot be
// opened.
bool writeText(const QString& path, const QStringList& lines) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    for (const QString& line : lines)
        if (!line.isEmpty()) file.write(line.toUtf8() + '\n');
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // Has to be set before the application object, which picks its platform plugin when
    // constructed; drawing text then needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_recognition_fixtures <folder>\n");
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    // QImage::save and QFile do not create missing folders.
    QDir().mkpath(dir.path());
    bool ok = true;

    {
        QImage page(1748, 2480, QImage::Format_RGB32);
        page.fill(Qt::white);
        // 300 dots per inch / 0.0254 m = 11811 dots per metre, stored in the PNG as its
        // resolution.
        page.setDotsPerMeterX(11811);  // 300 dpi
        page.setDotsPerMeterY(11811);
        QPainter painter(&page);
        painter.setFont(textFont(50));
        painter.setPen(QColor(20, 20, 20));
        const QFontMetrics metrics(painter.font());
        int y = 200;
        for (const QString& line : kPage) {
            // drawText places the baseline, so the ascent is added to make y the top of the line.
            painter.drawText(160, y + metrics.ascent(), line);
            // Multiplies before dividing, since 3 / 2 alone would be 1 in integers. With a spacing
            // of 60, a text line advances 90 and the empty one 60 more, so the next paragraph
            // starts 150 below the line before it.
            y += line.isEmpty() ? metrics.lineSpacing() : metrics.lineSpacing() * 3 / 2;
        }
        painter.end();
        // `ok` stands last so that an earlier failure does not keep later files from being tried;
        // the expected text is written once its image has been saved.
        ok = page.save(dir.filePath("page.png")) && writeText(dir.filePath("expected-page.txt"), kPage) && ok;
    }
    const QStringList sign = {"KESTREL CAFE", "Open daily 8 to 18"};
    {
        QImage photo(4000, 3000, QImage::Format_RGB32);
        QPainter painter(&photo);
        scenery(painter, 4000, 3000, 3);
        painter.setBrush(QColor(245, 240, 225));
        painter.drawRoundedRect(QRectF(1100, 1000, 1800, 800), 40, 40);
        // scenery() switched the pen off, which kept the board free of an outline, but text is
        // drawn with the pen.
        painter.setPen(QColor(30, 30, 40));
        painter.setFont(textFont(150, true));
        // The two text boxes, y 1060 to 1360 and 1400 to 1700, lie within the board, which spans
        // 1000 to 1800.
        painter.drawText(QRectF(1100, 1060, 1800, 300), Qt::AlignCenter, sign[0]);
        painter.setFont(textFont(100));
        painter.drawText(QRectF(1100, 1400, 1800, 300), Qt::AlignCenter, sign[1]);
        painter.end();
        ok = photo.save(dir.filePath("sign.jpg"), "JPEG", 92) && writeText(dir.filePath("expected-sign.txt"), sign) &&
             ok;
    }
    ok = qrCode(600).save(dir.filePath("qr.png")) && ok;
    {
        QImage photo(4000, 3000, QImage::Format_RGB32);
        QPainter painter(&photo);
        scenery(painter, 4000, 3000, 7);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // Moves the origin to the code's centre before turning: the square from -350 to 350 then
        // rotates by 8 degrees about its own middle, at (2600, 1300). Turning first would swing
        // that centre elsewhere.
        painter.translate(2600, 1300);
        painter.rotate(8);
        painter.drawImage(QRectF(-350, -350, 700, 700), qrCode(700));
        painter.end();
        ok = photo.save(dir.filePath("photo-qr.jpg"), "JPEG", 92) && ok;
    }
    // One expected file serves both qr.png and photo-qr.jpg, which hold the same payload.
    ok = writeText(dir.filePath("expected-qr.txt"), {QString::fromLatin1(kQRPayload)}) && ok;
    if (!ok) std::fprintf(stderr, "make_recognition_fixtures: could not write every file\n");
    return ok ? 0 : 1;
}
