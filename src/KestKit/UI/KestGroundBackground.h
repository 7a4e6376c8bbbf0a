#pragma once
// The moving ground behind a window's content (QML `GroundBackground`): the atmosphere's base gradient and its
// four soft lobes, each painted once as a small texture, drifting along a slow closed path, stretching and (the
// glow lobes) breathing. Each frame composes them into a picture an eighth of the item's size, which the scene
// graph stretches. It takes no clicks.
//
// Motion stops, and no frame is drawn for it, while any stop source says so: motion `static`, reduced motion
// (the desktop's enable-animations setting), power saving (power-profiles-daemon), a hidden application, a
// minimised or unexposed window, sleeping screens (logind's PrepareForSleep, the screen saver), or content that
// covers nearly all of it (`covered`: a window's work area leaves only a strip of ground in view, and redrawing
// the whole window at the frame rate for that strip would keep an idle window busy). Each
// source is optional: one that is absent allows motion. The picture stays where it is when motion stops, and
// starts its paths from their beginnings when motion resumes.
//
// `KestGroundMotion` holds the pure rules (safe from any thread); the item lives on the GUI thread, its nodes
// on the render thread as Qt Quick arranges.
#include "KestKit/Design/KestAtmosphericBackground.h"

#include <QtQml/qqmlregistration.h>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QPointer>
#include <QQuickItem>
#include <QSizeF>
#include <QTimer>
#include <QVariantMap>
#include <array>
#include <optional>

namespace KestGroundMotion {

inline constexpr double kSizeTolerance = 0.5;
inline constexpr int kPathPoints = 57;

// What may stop the motion; none means the source is absent (which allows motion).
struct StopSources {
    bool staticMotion = false;
    bool reduceMotion = false;
    bool screenAsleep = false;
    bool applicationHidden = false;
    std::optional<bool> powerSaving;
    bool hasWindow = false;
    bool windowVisible = false;
    bool windowMinimised = false;
    bool windowExposed = false;
    bool covered = false;
};
bool shouldRunMotion(const StopSources& sources);

// Intensity as stored: ≤ 0 (or NaN) is 0, above 1.35 is 1.35.
double clampedIntensity(double intensity);
bool isGlow(const KestRegionalGlowLobe& lobe);
// The lobe's peak: its table peak, times the intensity for a lobe that scales with it, capped at 0.92.
double lobePeak(const KestRegionalGlowLobe& lobe, double intensity);

struct LobeGeometry {
    QPointF position;  // centre, in item pixels
    QSizeF size;       // twice the radii (at least 2 × 1 px)
};
// Centre and size of a lobe on a w × h canvas; the focal shift moves glow lobes fully, the shadow lobe by a
// quarter.
LobeGeometry layoutLobe(const KestRegionalGlowLobe& lobe, double w, double h, QSizeF focalShift);
// True when a size differs from the laid-out one by more than the tolerance in either direction.
bool needsRelayout(QSizeF laidOut, QSizeF now);

// Period of lobe i: 9 + 2.5 i seconds.
double period(int index);
// The closed drift path of lobe i around `origin` (57 points, the last equal to the first).
QList<QPointF> driftPath(QPointF origin, double w, double h, const KestRegionalGlowLobe& lobe, int index);
// The point at `seconds` along a path run once per `duration`, paced (uniform speed along its length).
QPointF pacedPosition(const QList<QPointF>& path, double seconds, double duration);
// Horizontal and vertical scale of lobe i at `seconds` (key frames eased in and out, period 0.82 × D).
QSizeF scaleAt(const KestRegionalGlowLobe& lobe, int index, double seconds);
// The breath opacity factor of lobe i at `seconds` (glow lobes only; 1 for the shadow lobe; period 0.7 × D).
double breathAt(const KestRegionalGlowLobe& lobe, int index, double seconds);

// The textures: a small axial base gradient and each lobe's radial falloff (colour at its peak).
QImage baseTexture(KestBackgroundAtmosphere atmosphere, const KestAtmospherePalette& palette);
QImage lobeTexture(quint32 hex, double peak);

}  // namespace KestGroundMotion

class KestGroundBackground : public QQuickItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(GroundBackground)
    Q_PROPERTY(QString palette READ palette WRITE setPalette NOTIFY configChanged)
    Q_PROPERTY(QString atmosphere READ atmosphere WRITE setAtmosphere NOTIFY configChanged)
    Q_PROPERTY(QString motion READ motion WRITE setMotion NOTIFY configChanged)
    Q_PROPERTY(double intensity READ intensity WRITE setIntensity NOTIFY configChanged)
    Q_PROPERTY(bool showGrain READ showGrain WRITE setShowGrain NOTIFY configChanged)
    Q_PROPERTY(QSizeF focalShift READ focalShift WRITE setFocalShift NOTIFY configChanged)
    // Set while the content in front hides nearly all of the ground: the motion pauses as for reduced motion.
    Q_PROPERTY(bool covered READ covered WRITE setCovered NOTIFY configChanged)
    Q_PROPERTY(bool running READ running NOTIFY runningChanged)
    Q_PROPERTY(int framesPerSecond READ framesPerSecond WRITE setFramesPerSecond NOTIFY configChanged)

public:
    explicit KestGroundBackground(QQuickItem* parent = nullptr);
    ~KestGroundBackground() override;

    QString palette() const;
    void setPalette(const QString& palette);
    QString atmosphere() const;
    void setAtmosphere(const QString& atmosphere);
    QString motion() const;
    void setMotion(const QString& motion);
    double intensity() const { return intensity_; }
    void setIntensity(double intensity);
    bool showGrain() const { return showGrain_; }
    void setShowGrain(bool show);
    QSizeF focalShift() const { return focalShift_; }
    void setFocalShift(QSizeF shift);
    int framesPerSecond() const { return fps_; }
    void setFramesPerSecond(int fps);
    bool covered() const { return covered_; }
    void setCovered(bool covered);

    bool running() const { return tick_.isActive(); }
    KestGroundMotion::StopSources stopSources() const;
    // The stop sources the desktop feeds; tests set them directly.
    void setReduceMotion(bool reduce);
    void setPowerSaving(std::optional<bool> saving);
    void setScreenAsleep(bool asleep);
    // How many times the layers were laid out, and the lobes' current geometry.
    int layoutCount() const { return layoutCount_; }
    QList<KestGroundMotion::LobeGeometry> lobeGeometry() const;
    QList<double> lobePeaks() const;
    // Advances the motion clock as a frame would (tests; the timer calls it).
    void advance(double seconds);

    void updateAnimationPlayback();

Q_SIGNALS:
    void configChanged();
    void runningChanged();

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData& data) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private Q_SLOTS:
    void onPrepareForSleep(bool sleeping) { setScreenAsleep(sleeping); }
    void onScreenSaverActive(bool active) { setScreenAsleep(active); }
    void onPowerProfileChanged(const QString& interfaceName, const QVariantMap& changed,
                               const QStringList& invalidated);
    void onPowerProfileReply(const QDBusVariant& value);

private:
    static constexpr double kSoftwareScale = 8;
    QImage composeSmall() const;
    void rebuildAppearance();
    void layoutLayers();
    void watchWindow(QQuickWindow* window);
    void connectDesktop();
    void onFrame();
    KestBackgroundAtmosphere resolvedAtmosphere() const;

    KestProductPalette palette_;
    KestBackgroundAtmosphere atmosphere_ = KestBackgroundAtmosphere::automatic;
    KestBackgroundMotion motion_ = KestBackgroundMotion::oceanDrift;
    double intensity_ = 1.0;
    bool showGrain_ = false;
    QSizeF focalShift_{0, 0};
    // The lobes move a few points a frame at 20 frames a second; more buys nothing visible and costs CPU.
    int fps_ = 20;

    bool reduceMotion_ = false;
    std::optional<bool> powerSaving_;
    bool screenAsleep_ = false;
    bool windowExposed_ = false;
    bool covered_ = false;

    QSizeF lastLaidOutSize_{0, 0};
    int layoutCount_ = 0;
    std::array<KestRegionalGlowLobe, 4> lobes_{};
    std::array<QList<QPointF>, 4> paths_;
    std::array<KestGroundMotion::LobeGeometry, 4> rest_{};
    double clock_ = 0;
    QElapsedTimer frameClock_;
    QTimer tick_;
    QImage baseImage_;
    std::array<QImage, 4> lobeImages_;
    QPointer<QQuickWindow> watchedWindow_;
};
