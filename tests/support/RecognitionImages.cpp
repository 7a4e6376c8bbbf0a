/*
 * Draws test pictures with known content: barcodes on a busy background, and plain pages of text.
 * `makeCode` renders one symbol, `makeScene` scales and rotates such symbols onto a seeded
 * backdrop, and the two photo functions call it with fixed layouts. `makeTextPage` works on its
 * own and needs a running QGuiApplication for its fonts.
 */
#include "support/RecognitionImages.h"

#include <ZXing/BarcodeFormat.h>
#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

#include <QFont>
#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>
#include <QRandomGenerator>

namespace RecognitionImages {

const char* const kPhotoQRText = "https://kestrolyn.example/lensmere?id=42";
// The last digit is a check digit: the first twelve, weighted 1 and 3 in turn, give 20 + 3 * 23 =
// 89, and 1 brings that to 90. Changing a digit means recomputing it.
const char* const kPhotoEANText = "4006381333931";

QImage makeCode(const QString& format, const QString& text, int width, int height, int margin) {
    const ZXing::BitMatrix matrix = ZXing::MultiFormatWriter(ZXing::BarcodeFormatFromString(format.toStdString()))
                                        .setMargin(margin)
                                        .encode(text.toStdString(), width, height);
    QImage image(matrix.width(), matrix.height(), QImage::Format_RGBA8888_Premultiplied);
    for (int y = 0; y < matrix.height(); ++y) {
        // Pixels are written as whole words. On a little-endian machine the top byte is alpha, so
        // both values are opaque and premultiplying changes nothing.
        quint32* row = reinterpret_cast<quint32*>(image.scanLine(y));
        for (int x = 0; x < matrix.width(); ++x)
            row[x] = matrix.get(x, y) ? 0xFF000000u : 0xFFFFFFFFu;
    }
    return image;
}

QImage makeScene(int width, int height, quint32 seed, const QList<Placement>& codes) {
    QImage image(width, height, QImage::Format_RGBA8888_Premultiplied);
    QRandomGenerator random(seed);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, width, height);
    gradient.setColorAt(0, QColor(90, 120, 160));
    gradient.setColorAt(1, QColor(200, 170, 120));
    painter.fillRect(image.rect(), gradient);
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < 300; ++i) {
        painter.setBrush(QColor(int(random.bounded(256)), int(random.bounded(256)), int(random.bounded(256)), 80));
        // The + 1 makes the radius limit inclusive and keeps the bound above 0 for tiny images; a
        // width of 3000 gives horizontal radii below 301.
        painter.drawEllipse(QPointF(random.bounded(width), random.bounded(height)), random.bounded(width / 10 + 1),
                            random.bounded(height / 10 + 1));
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (const Placement& code : codes) {
        // Codes are drawn after the ellipses, so no ellipse covers them. A 400 by 200 symbol
        // placed at 900 by 450 grows 2.25 times both ways and keeps its proportions.
        const QImage symbol = makeCode(code.format, code.text, 400, code.format == u"QRCode" ? 400 : 200);
        painter.save();
        // Centres are fractions of the scene, sizes are pixels: 0.3 and 0.4 in a 3000 by 2000
        // scene give (900, 800). Moving the origin there first makes the code turn about its own
        // centre.
        painter.translate(width * code.centreX, height * code.centreY);
        painter.rotate(code.degrees);
        painter.drawImage(QRectF(-code.width / 2, -code.height / 2, code.width, code.height), symbol);
        painter.restore();
    }
    return image;
}

QImage makeQRAndEANPhoto() {
    return makeScene(
        3000, 2000, 2,
        {{"QRCode", kPhotoQRText, 0.3, 0.4, 700, 700, 6}, {"EAN-13", kPhotoEANText, 0.72, 0.6, 900, 450, -4}});
}

QImage makeTwinEANPhoto() {
    return makeScene(
        3000, 2000, 3,
        {{"EAN-13", kPhotoEANText, 0.3, 0.3, 600, 300, 0}, {"EAN-13", kPhotoEANText, 0.7, 0.7, 600, 300, 0}});
}

QImage makeTextPage(const QStringList& lines, int pixelSize, QSize size) {
    QFont font;
    font.setFamilies({QStringLiteral("Inter"), QStringLiteral("DejaVu Sans")});
    font.setPixelSize(pixelSize);
    const QFontMetrics metrics(font);
    const int margin = pixelSize * 2;
    const int lineStep = metrics.lineSpacing() * 3 / 2;
    if (!size.isValid()) {
        int widest = 0;
        for (const QString& line : lines)
            widest = std::max(widest, metrics.horizontalAdvance(line));
        size = QSize(widest + 2 * margin, int(lines.size()) * lineStep + 2 * margin);
    }
    QImage image(size, QImage::Format_RGBA8888_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font);
    painter.setPen(Qt::black);
    // `drawText` takes the baseline, so the ascent is added to put the top of the first line at
    // the margin. Lines beyond a caller's fixed `size` are clipped.
    for (qsizetype i = 0; i < lines.size(); ++i)
        painter.drawText(margin, margin + int(i) * lineStep + metrics.ascent(), lines[i]);
    return image;
}

}  // namespace RecognitionImages
