#pragma once
// The virtual-memory gauge card (`VirtualMemoryGaugeCardModel` in QML): a header with the title and
// status badges and, while the memory member or its tool is present, an action row (Smart Offload,
// Thaw, Disk Lab); two gauge bars (physical memory; swap plus the memory member's pools and disks);
// four stat tiles. Smart Offload and Thaw go through the command bus (45 s) and their result text
// goes to the host; Disk Lab hands the member a command file and opens it, silently.
//
// The layout follows the width the host gives: the bars stand side by side only when two 260-point
// columns and their 14-point spacing fit inside the card's padding, the tiles take as many 155-point
// columns (8 apart) as fit, up to four, and the header stacks when its one-line width does not fit.
// A width of 0, negative or NaN counts as 0.
//
// Inputs in, model out: everything is worked out when an input changes, never while drawing; the
// member look-ups run on a worker when the host calls `refresh`. Main thread only.
#include "KestKit/Design/KestSuiteStatusActions.h"
#include "KestKit/Localization/KestLanguage.h"
#include "KestKit/System/KestVirtualMemorySummary.h"

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QObject>
#include <QVariantList>
#include <functional>

class KestVirtualMemoryGaugeCard : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(VirtualMemoryGaugeCardModel)
    Q_PROPERTY(QString languageCode READ languageCode WRITE setLanguageCode NOTIFY changed)
    Q_PROPERTY(QColor accentColor READ accentColor WRITE setAccentColor NOTIFY changed)
    Q_PROPERTY(double availableWidth READ availableWidth WRITE setAvailableWidth NOTIFY layoutChanged)
    Q_PROPERTY(double headerNaturalWidth READ headerNaturalWidth WRITE setHeaderNaturalWidth NOTIFY layoutChanged)
    Q_PROPERTY(bool barsSideBySide READ barsSideBySide NOTIFY layoutChanged)
    Q_PROPERTY(int tileColumns READ tileColumns NOTIFY layoutChanged)
    Q_PROPERTY(bool headerStacked READ headerStacked NOTIFY layoutChanged)
    Q_PROPERTY(QColor statusColor READ statusColor NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString statusBadge READ statusBadge NOTIFY changed)
    Q_PROPERTY(bool showLiveBadge READ showLiveBadge NOTIFY changed)
    Q_PROPERTY(QString liveBadge READ liveBadge CONSTANT)
    Q_PROPERTY(QString effectiveBadge READ effectiveBadge NOTIFY changed)
    Q_PROPERTY(bool showActions READ showActions NOTIFY changed)
    Q_PROPERTY(bool showThaw READ showThaw NOTIFY changed)
    Q_PROPERTY(bool showDiskLab READ showDiskLab NOTIFY changed)
    Q_PROPERTY(QString smartOffloadLabel READ smartOffloadLabel NOTIFY changed)
    Q_PROPERTY(QString thawLabel READ thawLabel NOTIFY changed)
    Q_PROPERTY(QString diskLabLabel READ diskLabLabel NOTIFY changed)
    Q_PROPERTY(QVariantList bars READ barList NOTIFY changed)
    Q_PROPERTY(QVariantList tiles READ tileList NOTIFY changed)

public:
    static constexpr double padding = 14;
    static constexpr double barColumnMinimum = 260, barColumnSpacing = 14;
    static constexpr double tileColumnMinimum = 155, tileColumnSpacing = 8;

    struct Bar {
        QString title, valueText;
        double fraction = 0;  // as given; the fill limits it
        QColor tint;
        bool operator==(const Bar&) const = default;
    };
    struct Tile {
        QString label, value, detail;  // detail empty: none
        QColor tint;
        bool operator==(const Tile&) const = default;
    };
    struct Look {
        QColor statusColor;
        QString title, statusBadge, effectiveBadge;  // effective empty: not shown
        bool showLiveBadge = false;
        QList<Bar> bars;
        QList<Tile> tiles;
        bool operator==(const Look&) const = default;
    };
    static Look look(const KestVirtualMemorySummary& summary, KestLanguage language, const QColor& accentColor);
    // The fill of a bar of width `width` for a fraction: at least 4 for any fraction above 0.
    static double fillWidth(double fraction, double width);
    static bool barsSideBySideFor(double cardWidth);
    static int tileColumnsFor(double cardWidth);

    // The feedback of Smart Offload and Thaw: the bus's summary; on success without one, the done text.
    static QString headlessFeedback(const KestSuiteCommandResult& result, const QString& doneText);

    explicit KestVirtualMemoryGaugeCard(QObject* parent = nullptr,
                                        KestSuiteStatusContext& context = KestSuiteStatusContext::shared());

    void setSummary(const KestVirtualMemorySummary& summary);
    void setSourceApp(KestSuiteApp member) { sourceApp_ = member; }
    void setLanguage(KestLanguage language);
    QString languageCode() const { return language_.rawValue(); }
    void setLanguageCode(const QString& code);
    QColor accentColor() const { return accentColor_; }
    void setAccentColor(const QColor& color);
    void setOnFeedback(std::function<void(const QString&)> onFeedback) { onFeedback_ = std::move(onFeedback); }
    double availableWidth() const { return availableWidth_; }
    void setAvailableWidth(double width);
    double headerNaturalWidth() const { return headerNaturalWidth_; }
    void setHeaderNaturalWidth(double width);

    // Looks the memory member's tool and desktop entry up again, on a worker.
    Q_INVOKABLE void refresh();
    // What a look-up found (`refresh` ends here); a host that already knows may say so itself.
    void setMemberPresence(bool toolFound, bool installed);

    bool barsSideBySide() const { return barsSideBySideFor(availableWidth_); }
    int tileColumns() const { return tileColumnsFor(availableWidth_); }
    bool headerStacked() const;
    const Look& currentLook() const { return look_; }
    QColor statusColor() const { return look_.statusColor; }
    QString title() const { return look_.title; }
    QString statusBadge() const { return look_.statusBadge; }
    bool showLiveBadge() const { return look_.showLiveBadge; }
    QString liveBadge() const { return QStringLiteral("KestMemory Live"); }
    QString effectiveBadge() const { return look_.effectiveBadge; }
    bool showActions() const { return toolFound_ || installed_; }
    bool showThaw() const { return showActions() && summary_.frozenAppCount >= 1; }
    bool showDiskLab() const { return showActions() && installed_; }
    QString smartOffloadLabel() const;
    QString thawLabel() const;
    QString diskLabLabel() const { return QStringLiteral("Disk Lab"); }
    QVariantList barList() const;
    QVariantList tileList() const;

    Q_INVOKABLE void smartOffload();
    Q_INVOKABLE void thaw();
    Q_INVOKABLE void openDiskLab();

Q_SIGNALS:
    void changed();
    void layoutChanged();
    void feedback(const QString& text);

private:
    void recompute();
    void runHeadless(KestSuiteCommandKind kind, const QString& doneEN, const QString& doneTR);

    KestSuiteStatusContext* context_;
    KestVirtualMemorySummary summary_;
    KestSuiteApp sourceApp_ = KestSuiteApp::of(KestAppIdentity::kestMemory);
    KestLanguage language_ = KestLanguage::en;
    QColor accentColor_ = QColor(169, 139, 255);
    double availableWidth_ = 0;
    double headerNaturalWidth_ = 0;
    bool toolFound_ = false;
    bool installed_ = false;
    Look look_;
    std::function<void(const QString&)> onFeedback_;
    quint64 generation_ = 0;
};
