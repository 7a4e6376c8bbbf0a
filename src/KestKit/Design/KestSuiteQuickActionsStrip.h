#pragma once
// The quick-actions strip (`SuiteQuickActionsStripModel` in QML): chips that send commands to three
// sibling members — memory, process reaper, sensors — grouped by member, each group shown only while
// its member is reachable (its tool is found or it is installed) and never for the host's own member.
// The counts of frozen and problematic apps come from the host. Headless chips go through the bus
// (45 s) and report its summary; the others write the member's command file and wake, open or
// activate it. "Kill Frozen" asks first: the strip's own confirmation, or the host's callback.
//
// Reachability is asked on a worker and refreshed when the host calls `refresh` (or sets the host's
// member), never while drawing. Nothing is sent without a press. Main thread only; the commands
// themselves run on workers and their feedback comes back on the main thread.
#include "KestKit/Design/KestSuiteStatusActions.h"
#include "KestKit/Localization/KestLanguage.h"
#include "KestKit/System/KestLiveStatus.h"
#include "KestKit/System/KestVirtualMemorySummary.h"

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QObject>
#include <QVariantList>
#include <functional>
#include <optional>

class KestSuiteQuickActionsStrip : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(SuiteQuickActionsStripModel)
    Q_PROPERTY(QString languageCode READ languageCode WRITE setLanguageCode NOTIFY changed)
    Q_PROPERTY(bool compact READ compact WRITE setCompact NOTIFY changed)
    Q_PROPERTY(bool isEmpty READ isEmpty NOTIFY changed)
    Q_PROPERTY(QString headerTitle READ headerTitle NOTIFY changed)
    Q_PROPERTY(QVariantList chips READ chipList NOTIFY changed)
    Q_PROPERTY(bool confirmationPending READ confirmationPending NOTIFY confirmationChanged)
    Q_PROPERTY(QString confirmationText READ confirmationText NOTIFY confirmationChanged)
    Q_PROPERTY(QString confirmTitle READ confirmTitle NOTIFY changed)
    Q_PROPERTY(QString cancelTitle READ cancelTitle NOTIFY changed)

public:
    struct Chip {
        int number = 0;  // 1…9, the chip's row
        QString title, symbolName, helpText;
        QColor tint;
        bool emphasized = false;
        bool operator==(const Chip&) const = default;
    };
    // The chips one state shows, in order.
    static QList<Chip> chipsFor(const QList<KestSuiteApp>& reachable, std::optional<qint64> frozenAppCount,
                                std::optional<qint64> problematicCount, bool compact, KestLanguage language);

    // The feedback of a headless chip: the bus's summary, else the chip's own text on success, else
    // "<member> CLI is unavailable".
    static QString headlessFeedback(const KestSuiteCommandResult& result, const QString& ownText, KestSuiteApp target,
                                    KestLanguage language);

    explicit KestSuiteQuickActionsStrip(QObject* parent = nullptr,
                                        KestSuiteStatusContext& context = KestSuiteStatusContext::shared());

    void setCurrentApp(KestSuiteApp member);
    void setSummary(const std::optional<KestVirtualMemorySummary>& summary);
    void setReaperStatus(const std::optional<KestReaperLiveStatus>& status);
    void setLanguage(KestLanguage language);
    QString languageCode() const { return language_.rawValue(); }
    void setLanguageCode(const QString& code);
    bool compact() const { return compact_; }
    void setCompact(bool compact);
    void setOnFeedback(std::function<void(const QString&)> onFeedback) { onFeedback_ = std::move(onFeedback); }
    // Asked before "Kill Frozen" is sent, with the question; answers through the callback given.
    using Confirm = std::function<void(const QString& question, std::function<void(bool)> answer)>;
    void setConfirm(Confirm confirm) { confirm_ = std::move(confirm); }

    // Looks the three members up again, on a worker.
    Q_INVOKABLE void refresh();
    // What a look-up found (`refresh` ends here); a host that already knows may say so itself.
    void setReachable(const QList<KestSuiteApp>& members);

    bool isEmpty() const { return chips_.isEmpty(); }
    QString headerTitle() const;
    const QList<Chip>& chips() const { return chips_; }
    QVariantList chipList() const;
    bool confirmationPending() const { return confirmationPending_; }
    QString confirmationText() const { return confirmationText_; }
    QString confirmTitle() const;
    QString cancelTitle() const;

    Q_INVOKABLE void press(int number);
    Q_INVOKABLE void answerConfirmation(bool confirmed);

Q_SIGNALS:
    void changed();
    void confirmationChanged();
    void feedback(const QString& text);

private:
    void recompute();
    void send(int number);
    void deliver(const QString& text);
    QString text(const QString& en, const QString& tr) const;

    KestSuiteStatusContext* context_;
    KestSuiteApp currentApp_ = KestSuiteApp::of(KestAppIdentity::kestReaper);
    bool hasCurrentApp_ = false;
    std::optional<qint64> frozenAppCount_;
    std::optional<KestReaperLiveStatus> reaperStatus_;
    KestLanguage language_ = KestLanguage::en;
    bool compact_ = false;
    QList<KestSuiteApp> reachable_;
    QList<Chip> chips_;
    std::function<void(const QString&)> onFeedback_;
    Confirm confirm_;
    bool confirmationPending_ = false;
    QString confirmationText_;
    quint64 generation_ = 0;
};
