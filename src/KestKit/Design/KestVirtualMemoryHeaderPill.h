#pragma once
// The header pill of the machine's virtual memory (`VirtualMemoryHeaderPillModel` in QML): a dot,
// a symbol and a title from the summary the host passes, in the pill colour — danger when pressure
// is "critical" (exactly), violet while the memory member's expansion is active, warning for
// "warning", else cyan. A click runs the host's `onTap`; without one it launches the memory member,
// once: clicks while that launch is still under way do nothing more.
//
// Inputs in, model out: the outputs are worked out when an input changes, never while drawing.
// Main thread only, like every QML object; the launch itself runs on a worker.
#include "KestKit/Localization/KestLanguage.h"
#include "KestKit/System/KestVirtualMemorySummary.h"

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QFuture>
#include <QObject>
#include <QString>
#include <functional>

class KestVirtualMemoryHeaderPill : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(VirtualMemoryHeaderPillModel)
    Q_PROPERTY(QString languageCode READ languageCode WRITE setLanguageCode NOTIFY changed)
    Q_PROPERTY(bool handlesTap READ handlesTap WRITE setHandlesTap NOTIFY handlesTapChanged)
    Q_PROPERTY(QColor color READ color NOTIFY changed)
    Q_PROPERTY(QColor fillColor READ fillColor NOTIFY changed)
    Q_PROPERTY(QColor strokeColor READ strokeColor NOTIFY changed)
    Q_PROPERTY(QString symbolName READ symbolName NOTIFY changed)
    Q_PROPERTY(QString symbolGlyph READ symbolGlyph NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString helpText READ helpText NOTIFY changed)

public:
    // What one summary and language show.
    struct Look {
        QColor color;
        QString symbolName;
        QString title;
        QString helpText;
        bool operator==(const Look&) const = default;
    };
    static Look look(const KestVirtualMemorySummary& summary, KestLanguage language);

    using Launcher = std::function<QFuture<bool>()>;
    // No launcher: the memory member through the roster.
    explicit KestVirtualMemoryHeaderPill(QObject* parent = nullptr, Launcher launcher = {});

    const KestVirtualMemorySummary& summary() const { return summary_; }
    void setSummary(const KestVirtualMemorySummary& summary);
    QString languageCode() const { return language_.rawValue(); }
    void setLanguageCode(const QString& code);
    void setLanguage(KestLanguage language);
    // A host action; set, a click calls it and nothing else.
    void setOnTap(std::function<void()> onTap) { onTap_ = std::move(onTap); }
    // For hosts in QML: a click emits `tapped` instead of launching.
    bool handlesTap() const { return handlesTap_; }
    void setHandlesTap(bool handles);

    QColor color() const { return look_.color; }
    QColor fillColor() const;
    QColor strokeColor() const;
    QString symbolName() const { return look_.symbolName; }
    QString symbolGlyph() const;
    QString title() const { return look_.title; }
    QString helpText() const { return look_.helpText; }

    Q_INVOKABLE void click();

Q_SIGNALS:
    void changed();
    void handlesTapChanged();
    void tapped();

private:
    void recompute();

    KestVirtualMemorySummary summary_;
    KestLanguage language_ = KestLanguage::en;
    Look look_;
    std::function<void()> onTap_;
    bool handlesTap_ = false;
    Launcher launcher_;
    QFuture<bool> launch_;
};
