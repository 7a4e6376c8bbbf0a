#pragma once
// The kit's gallery on the test's own X server: each view drawn by the real gallery program and grabbed as a person
// would see it (gallery-<view>-<language>.png in the build folder).

#include <QDir>
#include <QFile>
#include <QImage>
#include <QSet>

// The program's X server fixture, here running the gallery instead of the window program.
#ifndef LENSMERE_APP_PATH
#define LENSMERE_APP_PATH ""
#endif
#include "LensmereApp/App/ProgramUnderXvfb.h"

class GalleryUnderXvfb : public ProgramUnderXvfb {
protected:
    // One view in one language; a null image when the gallery could not draw or grab it.
    QImage grabView(const char* view, const char* language) {
        const QString path = QDir::current().filePath(QStringLiteral("gallery-%1-%2.png").arg(view, language));
        QFile::remove(path);
        if (!run({QStringLiteral(KESTKIT_GALLERY_PATH), "--view", view, "--language", language, "--grab", path},
                 nullptr, 120000))
            return {};
        return QImage(path);
    }

    // The colours of a 16×16 reduction: a grab of something drawn holds many, an empty one a few.
    static int colourCount(const QImage& grab) {
        const QImage small = grab.scaled(16, 16);
        QSet<QRgb> colours;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                colours.insert(small.pixel(x, y));
        return int(colours.size());
    }
};
