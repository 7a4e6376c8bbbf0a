#pragma once
// Suite-wide notifications on the session bus: a post is the signal Notify(s name, b hasObject,
// s object) of the interface "com.kestrolyn.Suite" at "/com/kestrolyn/Suite"; an observer adds a
// match on the name argument, so it wakes only for its name, and a process receives its own posts.
// A notification only wakes its receiver: what it is about is read from the suite's private files,
// so the object text is a hint a receiver checks against the words it knows.
//
// Without a session bus, posting does nothing and observers are never called.
//
// Threading: `post` is safe from any thread. `observe` may be called from any thread; handlers run
// on the main thread, once per signal received, until the observation is destroyed.
#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class KestSuiteObservation : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(const std::optional<QString>& object)>;
    ~KestSuiteObservation() override;
    const QString& name() const { return name_; }

public Q_SLOTS:
    void deliver(const QString& name, bool hasObject, const QString& object);

private:
    friend class KestSuiteNotifier;
    KestSuiteObservation(QDBusConnection connection, QString name, Handler handler);
    QDBusConnection connection_;
    QString name_;
    Handler handler_;
    bool connected_ = false;
};

class KestSuiteNotifier {
public:
    static inline const QString interfaceName = QStringLiteral("com.kestrolyn.Suite");
    static inline const QString objectPath = QStringLiteral("/com/kestrolyn/Suite");
    static inline const QString signalName = QStringLiteral("Notify");

    // The session bus of the process.
    KestSuiteNotifier();
    explicit KestSuiteNotifier(QDBusConnection connection);
    static const KestSuiteNotifier& shared();

    bool isConnected() const { return connection_.isConnected(); }
    void post(const QString& name, const std::optional<QString>& object = std::nullopt) const;
    // Stays registered while the returned object lives.
    std::unique_ptr<KestSuiteObservation> observe(const QString& name, KestSuiteObservation::Handler handler) const;

private:
    QDBusConnection connection_;
};
