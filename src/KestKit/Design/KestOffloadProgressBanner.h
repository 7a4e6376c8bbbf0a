#pragma once
// The banner of one offload run of the memory member (`OffloadProgressBannerModel` in QML), from
// the progress record its host passes: state mark, step badge ("STEP i/4", "DONE"), phase title,
// bytes, percentage, bar, detail line, four step pills, and at most one action (cancel while
// running, dismiss afterwards, each only when the host gives it).
//
// The record may come from another program's file, so the fraction is clamped to 0–1 before it
// is rounded or drawn, and its texts are shown as plain text: control characters removed, one line
// cut at 300 characters. An empty Turkish text shows the English one.
//
// Inputs in, model out: outputs are worked out when an input changes, never while drawing.
// Main thread only.
#include "KestKit/Localization/KestLanguage.h"
#include "KestKit/System/KestLiveStatus.h"

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <functional>

class KestOffloadProgressBanner : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(OffloadProgressBannerModel)
    Q_PROPERTY(QString languageCode READ languageCode WRITE setLanguageCode NOTIFY changed)
    Q_PROPERTY(bool compact READ compact WRITE setCompact NOTIFY changed)
    Q_PROPERTY(bool hasCancel READ hasCancel WRITE setHasCancel NOTIFY changed)
    Q_PROPERTY(bool hasDismiss READ hasDismiss WRITE setHasDismiss NOTIFY changed)
    Q_PROPERTY(QColor accentColor READ accentColor NOTIFY changed)
    Q_PROPERTY(bool showsActivity READ showsActivity NOTIFY changed)
    Q_PROPERTY(QString stateGlyph READ stateGlyph NOTIFY changed)
    Q_PROPERTY(QString badgeText READ badgeText NOTIFY changed)
    Q_PROPERTY(QString phaseTitle READ phaseTitle NOTIFY changed)
    Q_PROPERTY(QString bytesText READ bytesText NOTIFY changed)
    Q_PROPERTY(QString percentText READ percentText NOTIFY changed)
    Q_PROPERTY(double fraction READ fraction NOTIFY changed)
    Q_PROPERTY(QString action READ action NOTIFY changed)
    Q_PROPERTY(QString cancelText READ cancelText NOTIFY changed)
    Q_PROPERTY(QString dismissGlyph READ dismissGlyph CONSTANT)
    Q_PROPERTY(QString detailText READ detailText NOTIFY changed)
    Q_PROPERTY(int detailLines READ detailLines NOTIFY changed)
    Q_PROPERTY(QVariantList steps READ steps NOTIFY changed)
    Q_PROPERTY(QVariantMap metrics READ metrics NOTIFY changed)

public:
    enum class StepState { pending, current, done };
    struct Step {
        QString title;
        StepState state = StepState::pending;
        bool current = false;  // a finished run whose record still says running: done and current
        QColor color;
        double backgroundOpacity = 0.06;
        QString symbolName;
        bool operator==(const Step&) const = default;
    };
    // Everything the banner shows for one record, language and layout.
    struct Look {
        QColor accentColor;
        bool showsActivity = false;
        QString badgeText;
        QString phaseTitle;
        QString bytesText;  // empty: not shown
        qint64 percentage = 0;
        double fraction = 0;
        QString action;  // "cancel", "dismiss" or ""
        QString cancelText;
        QString detailText;  // empty: the line is hidden
        QList<Step> steps;   // empty in the compact layout
        bool operator==(const Look&) const = default;
    };
    static Look look(const KestMemoryOffloadLiveProgress& progress, KestLanguage language, bool compact, bool hasCancel,
                     bool hasDismiss);
    // The fraction as the bar and the percentage use it: 0–1, NaN as 0.
    static double boundedFraction(double fractionCompleted);
    // The bar's fill for the width offered: at least 6 points once anything is done.
    static double fillWidth(double fraction, double availableWidth);
    // Another program's text for a label: control characters removed, cut at 300 characters.
    static QString plainLine(const QString& text);

    explicit KestOffloadProgressBanner(QObject* parent = nullptr);

    void setProgress(const KestMemoryOffloadLiveProgress& progress);
    void setLanguage(KestLanguage language);
    QString languageCode() const { return language_.rawValue(); }
    void setLanguageCode(const QString& code);
    bool compact() const { return compact_; }
    void setCompact(bool compact);
    // The two actions; set from C++ (or, for QML hosts, `hasCancel`/`hasDismiss` and the signals).
    void setOnCancel(std::function<void()> onCancel);
    void setOnDismiss(std::function<void()> onDismiss);
    bool hasCancel() const { return hasCancel_; }
    void setHasCancel(bool has);
    bool hasDismiss() const { return hasDismiss_; }
    void setHasDismiss(bool has);

    const Look& currentLook() const { return look_; }
    QColor accentColor() const { return look_.accentColor; }
    bool showsActivity() const { return look_.showsActivity; }
    QString stateGlyph() const;
    QString badgeText() const { return look_.badgeText; }
    QString phaseTitle() const { return look_.phaseTitle; }
    QString bytesText() const { return look_.bytesText; }
    QString percentText() const { return QString::number(look_.percentage) + u'%'; }
    double fraction() const { return look_.fraction; }
    QString action() const { return look_.action; }
    QString cancelText() const { return look_.cancelText; }
    QString dismissGlyph() const;
    QString detailText() const { return look_.detailText; }
    int detailLines() const { return compact_ ? 2 : 1; }
    QVariantList steps() const;
    // The layout's sizes (compact / regular): spacing, paddings, radius, fonts, bar height.
    QVariantMap metrics() const;

    // Bound in QML with the fraction as an argument, so the binding follows both inputs.
    Q_INVOKABLE double barFillWidth(double fraction, double availableWidth) const {
        return fillWidth(fraction, availableWidth);
    }
    Q_INVOKABLE void cancel();
    Q_INVOKABLE void dismiss();

Q_SIGNALS:
    void changed();
    void cancelRequested();
    void dismissRequested();

private:
    void recompute();

    KestMemoryOffloadLiveProgress progress_;
    KestLanguage language_ = KestLanguage::en;
    bool compact_ = false;
    bool hasCancel_ = false;
    bool hasDismiss_ = false;
    std::function<void()> onCancel_;
    std::function<void()> onDismiss_;
    Look look_;
};
