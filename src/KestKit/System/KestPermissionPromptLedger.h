#pragma once
// Remembers which permission prompts were shown, so that each one is shown at most once. Stored in
// the settings under the creator's key as a map from prompt identifier to the moment it was shown
// (seconds since 1970 UTC); a stored value of another shape reads as an empty ledger and the next
// write replaces it.
//
// Threading: every operation of one ledger holds its lock, so of two concurrent claims of one
// identifier exactly one succeeds. Two ledgers on one key do not coordinate.
#include <QDateTime>
#include <QMutex>
#include <QSettings>
#include <QString>
#include <QVariantMap>

class KestPermissionPromptLedger final {
public:
    // `defaults` is borrowed and must outlive the ledger.
    KestPermissionPromptLedger(QString storageKey, QSettings* defaults);

    bool hasPrompted(const QString& identifier) const;
    void markPrompted(const QString& identifier, const QDateTime& at = QDateTime::currentDateTimeUtc());
    // True exactly when the identifier was not yet recorded; it is then recorded in the same step.
    bool claimOneTimePrompt(const QString& identifier, const QDateTime& at = QDateTime::currentDateTimeUtc());
    void reset(const QString& identifier);
    void resetAll();

private:
    QVariantMap read() const;  // caller holds the lock

    QString storageKey_;
    QSettings* defaults_;
    mutable QMutex lock_;
};
