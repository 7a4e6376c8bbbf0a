#pragma once
// The side-by-side compare view's rules: the layout picker's texts, the gain read-out, the shared viewport's
// image frame, pane headers (name, focus badge, stars), the four-up slots and the blink bar. The panes show what
// the view model holds for their folder index; these functions only decide what each part shows.
// Pure functions; safe from any thread. Sizes are logical pixels.
#include "LensmereApp/Presenters/Stage/StageGeometry.h"
#include "LensmereCore/Services/Strings/AppLanguageEngine.h"

#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <utility>

namespace ComparePresenter {

enum class CompareLayoutMode { twoUp, fourUp, pixelDiff, blink };

// "2-Up", "4-Up", "Pixel Diff", "Blink A/B" in picker order.
QStringList layoutTitles(AppLanguage language);

// The gain slider runs from 1 to 10; out-of-range and NaN values are held to it.
inline constexpr double kMinimumGain = 1;
inline constexpr double kMaximumGain = 10;
double clampedGain(double gain);
// "3.5×" (C locale, one decimal).
QString gainText(double gain);

// The fitted image leaves 10 on each side of its limiting dimension.
inline constexpr double kViewportMargin = 20;
// The image's frame in a viewport, centred, scaled by the shared zoom and moved by the shared pan. Sides below 1
// count as 1; a viewport too small to fit anything gives an empty frame.
QRectF viewportImageFrame(QSizeF viewport, QSizeF imageSize, double zoomScale, QSizeF panOffset);
// Panes pan only above the stage's pan zoom.
inline bool panAllowed(double zoomScale) {
    return zoomScale > StageGeometry::kPanZoomThreshold;
}

struct PaneHeader {
    bool hasFile = false;
    QString name;                       // the file name, or "—" outside the folder list
    std::optional<int> focusScore;      // the badge, when the file was scanned
    std::array<bool, 5> filledStars{};  // star k filled when k ≤ rating
};
// The header of a pane for a folder index. `fileNameAt` and the rating and score come from the view model.
PaneHeader paneHeader(int index, const QStringList& folderFileNames, int rating, std::optional<int> focusScore);
// "F64"; orange up to 51, green from 52.
QString focusBadgeText(int score);
inline bool focusBadgeIsGreen(int score) {
    return score >= 52;
}

// A four-up slot exists only while it lies within the slot list; its folder index otherwise.
std::optional<int> fourUpSlotIndex(int slot, const QList<int>& paneIndices);

// The blink bar: which side shows, its badge and its file name (empty outside the folder list).
struct BlinkBar {
    bool showingB = false;
    int index = 0;
    QString badge;  // "A" or "B"
    QString name;
};
BlinkBar blinkBar(bool showingSecondary, int currentIndex, int secondaryIndex, const QStringList& folderFileNames);
// "Auto Blink" while stopped, "Stop Auto" while running.
QString autoBlinkTitle(bool running, AppLanguage language);

// The view's icons by role (names of the symbol table): previous, next, star, starFilled, zoomOut, zoomIn, swap,
// autoBlink (play while stopped, pause while running) and diffCaption.
QList<std::pair<QString, QString>> symbolNames(bool autoBlinkRunning);

}  // namespace ComparePresenter
