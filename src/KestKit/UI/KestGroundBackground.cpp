/*
 * Paints a soft ground: a base gradient with four blurred lobes over it, which drift, stretch and
 * fade in slow cycles. Changes of colour or strength render the lobe and base images again, while
 * changes of size, focal shift or motion only recompute the lobes' resting places and paths and
 * set the clock back to zero. Window, desktop and application states all feed one decision that
 * starts or stops the frame timer. Each tick advances the clock and asks for a repaint, in which
 * the images are composed into one small picture that the scene graph stretches over the item.
 */
#include "KestKit/UI/KestGroundBackground.h"

#include "KestKit/UI/KestDesktopSettings.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QPainter>
#include <QQuickWindow>
#include <QRadialGradient>
#include <QSGImageNode>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace KestGroundMotion {

// A single stop source is enough to halt the motion. An unset power saving value counts as not
// saving, so a desktop that never reports a profile keeps its motion.
bool shouldRunMotion(const StopSources& s) {
    return !s.staticMotion && !s.reduceMotion && !s.covered && !s.screenAsleep && !s.applicationHidden &&
           !s.powerSaving.value_or(false) && s.hasWindow && s.windowVisible && !s.windowMinimised && s.windowExposed;
}

double clampedIntensity(double intensity) {
    // Written as a negated comparison so that NaN also ends up as 0.
    if (!(intensity > 0)) return 0;
    return std::min(intensity, 1.35);
}

bool isGlow(const KestRegionalGlowLobe& lobe) {
    return lobe.role != KestGlowColorRole::abyssShadow;
}

// A scaling lobe is capped below full opacity: a peak of 0.8 at intensity 1.35 would be 1.08 and
// becomes 0.92. A lobe that does not scale keeps its own peak, uncapped.
double lobePeak(const KestRegionalGlowLobe& lobe, double intensity) {
    if (!lobe.scalesWithIntensity) return lobe.peakOpacity;
    return std::min(lobe.peakOpacity * clampedIntensity(intensity), 0.92);
}

// Centre and radii are fractions of the item's size, and the result holds the centre with full
// diameters. Glows follow the focal shift fully and the shadow by a quarter, which gives a sense
// of depth: at a width of 1000, a shift of 0.1 moves a glow by 100 and the shadow by 25. Radii are
// kept to at least 1, so the drawn rectangle is never empty.
LobeGeometry layoutLobe(const KestRegionalGlowLobe& lobe, double w, double h, QSizeF focalShift) {
    const double k = isGlow(lobe) ? 1.0 : 0.25;
    const double fx = std::isfinite(focalShift.width()) ? focalShift.width() : 0;
    const double fy = std::isfinite(focalShift.height()) ? focalShift.height() : 0;
    return {QPointF(w * (lobe.center.x() + k * fx), h * (lobe.center.y() + k * fy)),
            QSizeF(2 * std::max(w * lobe.radiusX, 1.0), 2 * std::max(h * lobe.radiusY, 1.0))};
}

// Each layout starts the motion again, so tiny size changes must not cause one. The comparison is
// with the size last laid out, not the previous size, so small steps in one direction still add up
// to a relayout.
bool needsRelayout(QSizeF laidOut, QSizeF now) {
    return std::abs(now.width() - laidOut.width()) > kSizeTolerance ||
           std::abs(now.height() - laidOut.height()) > kSizeTolerance;
}

// Lobe 0 takes 9 seconds for a round and lobe 3 takes 16.5, so the lobes do not move in step.
double period(int index) {
    return 9 + 2.5 * index;
}

// Samples a closed curve around the resting place. The angle runs over a full turn with both ends
// included, so the last point meets the first and the motion repeats without a jump. The index
// shifts the phase, which gives each lobe its own curve.
QList<QPointF> driftPath(QPointF origin, double w, double h, const KestRegionalGlowLobe& lobe, int index) {
    const double phi = 1.65 * index;
    double ax = 0.035, ay = 0.03;
    if (isGlow(lobe)) {
        // Glows near the left or right edge swing mostly up and down, and those further in mostly
        // sideways.
        const bool edge = lobe.center.x() <= 0.18 || lobe.center.x() >= 0.82;
        ax = edge ? 0.085 : 0.24;
        ay = edge ? 0.28 : 0.11;
    }
    QList<QPointF> path;
    path.reserve(kPathPoints);
    for (int k = 0; k < kPathPoints; ++k) {
        const double theta = 2 * std::numbers::pi * k / (kPathPoints - 1);
        // The two weights add up to 1, here and for y, so a lobe never strays further than ax of
        // the width or ay of the height from its origin.
        const double x = origin.x() + w * ax * (0.76 * std::sin(phi + theta) + 0.24 * std::cos(2 * theta - 0.7 * phi));
        const double y =
            origin.y() + h * ay * (0.78 * std::cos(1.1 * phi + theta) + 0.22 * std::sin(0.6 * phi + 2 * theta));
        path << QPointF(x, y);
    }
    return path;
}

// Moves at an even speed along the path's length, however unevenly the points are spaced. With
// segments of 30 and 10 and a duration of 8 seconds, second 7 gives a target of 35: 30 is used up
// by the first segment, and the remaining 5 lands halfway along the second.
QPointF pacedPosition(const QList<QPointF>& path, double seconds, double duration) {
    if (path.isEmpty()) return {};
    if (path.size() == 1 || !(duration > 0) || !std::isfinite(seconds)) return path.first();
    double total = 0;
    for (qsizetype i = 1; i < path.size(); ++i)
        total += std::hypot(path[i].x() - path[i - 1].x(), path[i].y() - path[i - 1].y());
    if (!(total > 0)) return path.first();
    const double phase = std::fmod(seconds, duration) / duration;
    // fmod keeps the sign of its first argument, so a negative time is wrapped into the round
    // here.
    double target = (phase < 0 ? phase + 1 : phase) * total;
    for (qsizetype i = 1; i < path.size(); ++i) {
        const double segment = std::hypot(path[i].x() - path[i - 1].x(), path[i].y() - path[i - 1].y());
        // Repeated points make a segment of length 0, which must be skipped before the division
        // below.
        if (target <= segment && segment > 0) {
            const double f = target / segment;
            return path[i - 1] + (path[i] - path[i - 1]) * f;
        }
        target -= segment;
    }
    // Reached only when rounding leaves a little of the target over after the last segment.
    return path.last();
}

namespace {

// Evenly spaced key frames over one run of `duration`, eased in and out over the whole run (as a timing
// function of the animation, not per segment).
double keyframes(const std::array<double, 5>& values, double seconds, double duration) {
    if (!(duration > 0) || !std::isfinite(seconds)) return values[0];
    double phase = std::fmod(seconds, duration) / duration;
    if (phase < 0) phase += 1;
    // The ease-in-ease-out curve (0.42, 0, 0.58, 1), solved for x by bisection.
    auto bezier = [](double p1, double p2, double t) {
        const double u = 1 - t;
        return 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t;
    };
    // The curve's x rises steadily with its parameter, so halving the interval always closes in on
    // the phase; 30 rounds leave an error of about a billionth.
    double lo = 0, hi = 1;
    for (int i = 0; i < 30; ++i) {
        const double mid = (lo + hi) / 2;
        (bezier(0.42, 0.58, mid) < phase ? lo : hi) = mid;
    }
    const double eased = bezier(0, 1, (lo + hi) / 2) * 4;
    // An eased value of 4 would point past the last pair, so it stays in segment 3 with a fraction
    // of 1 and gives the last value. Halfway through the run the eased value is 2, which gives the
    // middle one.
    const int segment = std::min(int(eased), 3);
    const double f = eased - segment;
    return values[segment] + (values[segment + 1] - values[segment]) * f;
}

}  // namespace

// Width and height move against each other, so a lobe changes shape more than area. Glow 0 widens
// to 1.18 while its height drops to about 0.87, then narrows to about 0.85 while its height grows
// to about 1.15, all within 7.38 seconds. The run starts and ends at 1, so it repeats smoothly.
QSizeF scaleAt(const KestRegionalGlowLobe& lobe, int index, double seconds) {
    const double s = isGlow(lobe) ? 0.18 : 0.04;
    const double duration = 0.82 * period(index);
    return {keyframes({1, 1 + s, 1, 1 - 0.82 * s, 1}, seconds, duration),
            keyframes({1, 1 - 0.72 * s, 1, 1 + 0.84 * s, 1}, seconds, duration)};
}

// The factor never exceeds 1, so the peak rendered into the lobe's image is also the strongest it
// gets. An ambientLift lobe fades to 0.66 at mid-run and other glows to 0.78. The run is shorter
// than those of drift and scale, so the three do not repeat together each round.
double breathAt(const KestRegionalGlowLobe& lobe, int index, double seconds) {
    if (!isGlow(lobe)) return 1;
    const double b = lobe.role == KestGlowColorRole::ambientLift ? 0.34 : 0.22;
    return keyframes({1, 1 - 0.45 * b, 1 - b, 1 - 0.45 * b, 1}, seconds, 0.7 * period(index));
}

QImage baseTexture(KestBackgroundAtmosphere atmosphere, const KestAtmospherePalette& palette) {
    // The gradient lives in unit coordinates, so a small square stretched to the item is the same picture.
    constexpr int side = 64;
    const KestBaseCanvasSpec canvasRule = KestAtmosphereComposer::baseCanvas(atmosphere);
    const std::array<double, 3> locations = canvasRule.locations();
    const std::array<QColor, 3> colours = canvasRule.colors(palette);
    QImage image(side, side, QImage::Format_RGBA8888_Premultiplied);
    QPainter painter(&image);
    // The rule's points are in unit coordinates and are scaled to pixels of the square here.
    QLinearGradient gradient(canvasRule.startPoint * side, canvasRule.endPoint * side);
    for (int i = 0; i < 3; ++i)
        gradient.setColorAt(locations[size_t(i)], colours[size_t(i)]);
    painter.fillRect(image.rect(), gradient);
    return image;
}

// Renders a round fade with the peak opacity already in its colours. Stretching the square to a
// lobe's size later turns the circle into an ellipse, so the image does not depend on the item's
// size.
QImage lobeTexture(quint32 hex, double peak) {
    constexpr int side = 128;
    QImage image(side, side, QImage::Format_RGBA8888_Premultiplied);
    // A new QImage holds undefined pixels, and the gradient is blended over them, so they must be
    // cleared first.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QRadialGradient gradient(QPointF(side / 2.0, side / 2.0), side / 2.0);
    const auto& locations = KestRetinaGradientFactory::radialLocations();
    const auto colours = KestRetinaGradientFactory::radialColors(hex, peak);
    for (size_t i = 0; i < locations.size(); ++i)
        gradient.setColorAt(locations[i], colours[i]);
    painter.fillRect(image.rect(), gradient);
    return image;
}

}  // namespace KestGroundMotion

using namespace KestGroundMotion;

KestGroundBackground::KestGroundBackground(QQuickItem* parent)
    : QQuickItem(parent), palette_(KestProductPalette::deepIndigo) {
    // Without this flag Qt Quick never calls updatePaintNode.
    setFlag(ItemHasContents, true);
    // Clicks pass through to whatever lies under the ground.
    setAcceptedMouseButtons(Qt::NoButton);
    tick_.setTimerType(Qt::PreciseTimer);
    connect(&tick_, &QTimer::timeout, this, &KestGroundBackground::onFrame);
    // The item has no size yet, so this only prepares lobes and images, and the layout follows
    // with the first usable geometry.
    rebuildAppearance();
    connectDesktop();
}

KestGroundBackground::~KestGroundBackground() {
    if (watchedWindow_) watchedWindow_->removeEventFilter(this);
}

QString KestGroundBackground::palette() const {
    return rawValue(palette_);
}
// An unknown name leaves the current palette in place and emits nothing; the atmosphere and motion
// setters do the same.
void KestGroundBackground::setPalette(const QString& palette) {
    const auto parsed = KestProductPaletteFromRawValue(palette);
    if (!parsed || *parsed == palette_) return;
    palette_ = *parsed;
    rebuildAppearance();
    Q_EMIT configChanged();
}

QString KestGroundBackground::atmosphere() const {
    return rawValue(atmosphere_);
}
void KestGroundBackground::setAtmosphere(const QString& atmosphere) {
    const auto parsed = KestBackgroundAtmosphereFromRawValue(atmosphere);
    if (!parsed || *parsed == atmosphere_) return;
    atmosphere_ = *parsed;
    rebuildAppearance();
    Q_EMIT configChanged();
}

QString KestGroundBackground::motion() const {
    return rawValue(motion_);
}
void KestGroundBackground::setMotion(const QString& motion) {
    const auto parsed = KestBackgroundMotionFromRawValue(motion);
    if (!parsed || *parsed == motion_) return;
    motion_ = *parsed;
    layoutLayers();
    Q_EMIT configChanged();
}

void KestGroundBackground::setIntensity(double intensity) {
    const double clamped = clampedIntensity(intensity);
    // Compares after clamping, so going from 1.35 to 2 changes nothing and spares rendering the
    // images again.
    if (clamped == intensity_) return;
    intensity_ = clamped;
    rebuildAppearance();
    Q_EMIT configChanged();
}

void KestGroundBackground::setShowGrain(bool show) {
    // Carried and compared only: the ground draws no grain.
    if (show == showGrain_) return;
    showGrain_ = show;
    updateAnimationPlayback();
    Q_EMIT configChanged();
}

void KestGroundBackground::setFocalShift(QSizeF shift) {
    if (shift == focalShift_) return;
    focalShift_ = shift;
    layoutLayers();
    Q_EMIT configChanged();
}

void KestGroundBackground::setFramesPerSecond(int fps) {
    // The lower bound also protects the divisions of 1000 by the rate. The interval is in whole
    // milliseconds, so 60 frames per second give a 16 ms timer.
    fps = std::clamp(fps, 1, 120);
    if (fps == fps_) return;
    fps_ = fps;
    // Only the interval changes here; the clock runs on, so the lobes do not jump.
    if (tick_.isActive()) tick_.start(1000 / fps_);
    Q_EMIT configChanged();
}

void KestGroundBackground::setReduceMotion(bool reduce) {
    if (reduce == reduceMotion_) return;
    reduceMotion_ = reduce;
    layoutLayers();
}

void KestGroundBackground::setCovered(bool covered) {
    if (covered == covered_) return;
    covered_ = covered;
    // As for reduced motion: the lobes go back to their places and start their paths again when uncovered.
    layoutLayers();
    Q_EMIT configChanged();
}

void KestGroundBackground::setPowerSaving(std::optional<bool> saving) {
    powerSaving_ = saving;
    updateAnimationPlayback();
}

void KestGroundBackground::setScreenAsleep(bool asleep) {
    screenAsleep_ = asleep;
    updateAnimationPlayback();
}

KestBackgroundAtmosphere KestGroundBackground::resolvedAtmosphere() const {
    return resolved(atmosphere_, palette_);
}

StopSources KestGroundBackground::stopSources() const {
    StopSources s;
    s.staticMotion = motion_ == KestBackgroundMotion::static_;
    s.reduceMotion = reduceMotion_;
    s.covered = covered_;
    s.screenAsleep = screenAsleep_;
    const Qt::ApplicationState state = QGuiApplication::applicationState();
    // An inactive application is not counted as hidden, so the ground keeps moving while another
    // application has the focus.
    s.applicationHidden = state == Qt::ApplicationHidden || state == Qt::ApplicationSuspended;
    s.powerSaving = powerSaving_;
    QQuickWindow* w = window();
    s.hasWindow = w != nullptr;
    s.windowVisible = w && w->isVisible() && isVisible();
    // The states are a set of flags, so a window that is both maximised and minimised is still
    // recognised.
    s.windowMinimised = w && (w->windowStates() & Qt::WindowMinimized);
    s.windowExposed = w && w->isExposed();
    return s;
}

// The lobes must be set before the layout, which reads their centres and radii. Rendering the
// images here leaves only stretching and blending for each frame.
void KestGroundBackground::rebuildAppearance() {
    const KestBackgroundAtmosphere atmosphere = resolvedAtmosphere();
    const KestAtmospherePalette tones = atmospherePalette(palette_);
    lobes_ = KestAtmosphereComposer::lobes(atmosphere);
    baseImage_ = baseTexture(atmosphere, tones);
    for (size_t i = 0; i < lobes_.size(); ++i)
        lobeImages_[i] = lobeTexture(hexForRole(tones, lobes_[i].role), lobePeak(lobes_[i], intensity_));
    layoutLayers();
}

void KestGroundBackground::layoutLayers() {
    const double w = width(), h = height();
    // Returns before the size is recorded, so an item that shrinks to nothing and comes back at
    // its old size keeps its valid layout. The negated tests also turn away NaN.
    if (!(w > 1) || !(h > 1)) return;
    lastLaidOutSize_ = {w, h};
    ++layoutCount_;
    for (int i = 0; i < 4; ++i) {
        rest_[size_t(i)] = layoutLobe(lobes_[size_t(i)], w, h, focalShift_);
        paths_[size_t(i)] = driftPath(rest_[size_t(i)].position, w, h, lobes_[size_t(i)], i);
    }
    // Every layout starts the motion again from the paths' beginnings.
    clock_ = 0;
    frameClock_.restart();
    // A timer that is already running is left alone by this call, so the clock has to be reset
    // above.
    updateAnimationPlayback();
    update();
}

// The one place that starts and stops the timer. It acts only when the decision changes, so any
// state change may call it, repeatedly too, without setting the motion back.
void KestGroundBackground::updateAnimationPlayback() {
    const bool wasRunning = tick_.isActive();
    const bool run = shouldRunMotion(stopSources()) && width() > 1 && height() > 1;
    if (run && !wasRunning) {
        clock_ = 0;
        // Without this restart the first frame would count the whole pause as elapsed time.
        frameClock_.restart();
        tick_.start(1000 / fps_);
    } else if (!run && wasRunning) {
        tick_.stop();
        // At rest the lobes sit at their laid-out places.
        clock_ = 0;
        update();
    }
    if (run != wasRunning) Q_EMIT runningChanged();
}

// The clock only goes forward; zero, negative or non-finite steps leave it unchanged. While the
// timer is stopped the lobes are drawn at rest whatever the clock says.
void KestGroundBackground::advance(double seconds) {
    if (std::isfinite(seconds) && seconds > 0) clock_ += seconds;
    update();
}

void KestGroundBackground::onFrame() {
    // Uses the time really elapsed, not the nominal interval, so a late frame takes a larger step
    // and the motion keeps its speed.
    const double elapsed = frameClock_.isValid() ? frameClock_.restart() / 1000.0 : 0;
    advance(elapsed);
}

// Gives the resting places while stopped, and otherwise the drifted centre with the resting size
// times the current scale.
QList<LobeGeometry> KestGroundBackground::lobeGeometry() const {
    QList<LobeGeometry> out;
    const bool moving = tick_.isActive();
    for (int i = 0; i < 4; ++i) {
        LobeGeometry g = rest_[size_t(i)];
        if (moving) {
            g.position = pacedPosition(paths_[size_t(i)], clock_, period(i));
            const QSizeF s = scaleAt(lobes_[size_t(i)], i, clock_);
            g.size = QSizeF(g.size.width() * s.width(), g.size.height() * s.height());
        }
        out << g;
    }
    return out;
}

QList<double> KestGroundBackground::lobePeaks() const {
    QList<double> out;
    for (const auto& lobe : lobes_)
        out << lobePeak(lobe, intensity_);
    return out;
}

void KestGroundBackground::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.width() > 1 && newGeometry.height() > 1 && needsRelayout(lastLaidOutSize_, newGeometry.size()))
        layoutLayers();
}

void KestGroundBackground::itemChange(ItemChange change, const ItemChangeData& data) {
    QQuickItem::itemChange(change, data);
    // On leaving a scene the window is null, which unhooks the old one and stops the motion.
    if (change == ItemSceneChange) watchWindow(data.window);
    if (change == ItemVisibleHasChanged) updateAnimationPlayback();
}

void KestGroundBackground::watchWindow(QQuickWindow* window) {
    // The old window is unhooked first, so its events no longer reach an item that has moved to
    // another window.
    if (watchedWindow_) {
        watchedWindow_->removeEventFilter(this);
        disconnect(watchedWindow_, nullptr, this, nullptr);
    }
    watchedWindow_ = window;
    if (window) {
        // Exposure arrives as an event only; visibility and minimising as signals.
        window->installEventFilter(this);
        connect(window, &QWindow::visibilityChanged, this, &KestGroundBackground::updateAnimationPlayback);
        connect(window, &QWindow::windowStateChanged, this, &KestGroundBackground::updateAnimationPlayback);
        // Reduced motion is read when the ground enters a window, as the setting stands then.
        setReduceMotion(!KestDesktopSettings::animationsEnabled().value_or(true));
    }
    // Needed even after setReduceMotion, which returns early when the setting is unchanged, and
    // for a null window.
    updateAnimationPlayback();
}

// A filter sees the event before the window handles it, so the check is queued and reads the
// window's state once the event has been dealt with. The event itself is passed on as usual.
bool KestGroundBackground::eventFilter(QObject* watched, QEvent* event) {
    if (watched == watchedWindow_ &&
        (event->type() == QEvent::Expose || event->type() == QEvent::Hide || event->type() == QEvent::Show))
        QMetaObject::invokeMethod(this, &KestGroundBackground::updateAnimationPlayback, Qt::QueuedConnection);
    return QQuickItem::eventFilter(watched, event);
}

void KestGroundBackground::connectDesktop() {
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, &KestGroundBackground::updateAnimationPlayback);
    // Each desktop source is optional: without a bus or a service nothing is connected and motion is allowed.
    QDBusConnection system = QDBusConnection::systemBus();
    if (system.isConnected()) {
        system.connect(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                       QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"), this,
                       SLOT(onPrepareForSleep(bool)));
        const QString service = QStringLiteral("net.hadess.PowerProfiles");
        const QString path = QStringLiteral("/net/hadess/PowerProfiles");
        system.connect(service, path, QStringLiteral("org.freedesktop.DBus.Properties"),
                       QStringLiteral("PropertiesChanged"), this,
                       SLOT(onPowerProfileChanged(QString, QVariantMap, QStringList)));
        // The signal reports later changes only, so the present profile is asked for once, without
        // blocking the GUI thread. Subscribing first means that a change in between is not missed.
        QDBusMessage get = QDBusMessage::createMethodCall(
            service, path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        get << QStringLiteral("net.hadess.PowerProfiles") << QStringLiteral("ActiveProfile");
        system.callWithCallback(get, this, SLOT(onPowerProfileReply(QDBusVariant)));
    }
    QDBusConnection session = QDBusConnection::sessionBus();
    if (session.isConnected()) {
        for (const auto& [service, path] :
             {std::pair{QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("/org/freedesktop/ScreenSaver")},
              std::pair{QStringLiteral("org.gnome.ScreenSaver"), QStringLiteral("/org/gnome/ScreenSaver")}})
            session.connect(service, path, service, QStringLiteral("ActiveChanged"), this,
                            SLOT(onScreenSaverActive(bool)));
    }
}

// Geometry is computed in item coordinates and divided by the scale only when drawn, so motion
// does not depend on the small picture's resolution. Rounding up with a minimum of 2 keeps the
// canvas from being empty.
QImage KestGroundBackground::composeSmall() const {
    // The ground is soft everywhere, so an eighth of the resolution loses nothing once stretched back.
    const QSize canvas(std::max(2, int(std::ceil(width() / kSoftwareScale))),
                       std::max(2, int(std::ceil(height() / kSoftwareScale))));
    QImage image(canvas, QImage::Format_RGBA8888_Premultiplied);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(QPointF(0, 0), QSizeF(canvas)), baseImage_);
    const QList<LobeGeometry> geometry = lobeGeometry();
    const bool moving = tick_.isActive();
    for (int i = 0; i < 4; ++i) {
        // This fades the peak already held in the lobe's image. setOpacity replaces the previous
        // lobe's value and does not multiply with it.
        painter.setOpacity(moving ? breathAt(lobes_[size_t(i)], i, clock_) : 1.0);
        const QSizeF size = geometry[i].size / kSoftwareScale;
        const QPointF centre = geometry[i].position / kSoftwareScale;
        painter.drawImage(QRectF(centre - QPointF(size.width() / 2, size.height() / 2), size), lobeImages_[size_t(i)]);
    }
    return image;
}

// Qt Quick calls this while the GUI thread is blocked, which is why the item's fields can be read
// here without a lock.
QSGNode* KestGroundBackground::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    QQuickWindow* w = window();
    if (!w || width() <= 1 || height() <= 1) {
        delete old;
        return nullptr;
    }
    // One small picture of the whole ground, composed from the pre-rendered textures and stretched once by
    // the scene graph: stretching five full-window layers costs the software renderer and llvmpipe several
    // times more each frame, for the same soft picture.
    auto* node = dynamic_cast<QSGImageNode*>(old);
    if (!node) {
        delete old;
        // An image node, since the software renderer smooths only those when they stretch.
        node = w->createImageNode();
        // Each frame brings a new texture; owning it lets the node delete the one it replaces,
        // which would otherwise pile up.
        node->setOwnsTexture(true);
        node->setFiltering(QSGTexture::Linear);
    }
    node->setTexture(w->createTextureFromImage(composeSmall()));
    node->setRect(boundingRect());
    // The small picture's size follows the item's, so the source rectangle is set again with each
    // texture.
    node->setSourceRect(QRectF(QPointF(0, 0), node->texture()->textureSize()));
    return node;
}

void KestGroundBackground::onPowerProfileChanged(const QString& interfaceName, const QVariantMap& changed,
                                                 const QStringList&) {
    if (interfaceName != QLatin1String("net.hadess.PowerProfiles")) return;
    // A change of other properties has no such entry and leaves the last known state in place.
    const auto it = changed.constFind(QStringLiteral("ActiveProfile"));
    if (it != changed.cend()) setPowerSaving(it->toString() == QLatin1String("power-saver"));
}

void KestGroundBackground::onPowerProfileReply(const QDBusVariant& value) {
    // The reply wraps the profile name in a D-Bus variant, which is unwrapped first. Any name
    // other than power-saver allows motion.
    setPowerSaving(value.variant().toString() == QLatin1String("power-saver"));
}
