/*
 * Sends and receives named notifications as one D-Bus signal whose arguments are the name, a flag
 * and an optional object. `post` emits it; `observe` subscribes an observation whose `deliver`
 * slot unpacks the arguments and calls the handler. The observation's lifetime is the
 * subscription: destroying it disconnects.
 */
#include "KestKit/System/KestSuiteNotifier.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QThread>

KestSuiteObservation::KestSuiteObservation(QDBusConnection connection, QString name, Handler handler)
    : connection_(std::move(connection)), name_(std::move(name)), handler_(std::move(handler)) {}

// The arguments must match those of the connect call in `observe`, or the subscription is not
// found.
KestSuiteObservation::~KestSuiteObservation() {
    if (connected_)
        connection_.disconnect(QString(), KestSuiteNotifier::objectPath, KestSuiteNotifier::interfaceName,
                               KestSuiteNotifier::signalName, QStringList{name_}, QStringLiteral("sbs"), this,
                               SLOT(deliver(QString, bool, QString)));
}

void KestSuiteObservation::deliver(const QString& name, bool hasObject, const QString& object) {
    // The bus filters by the name already; a second look costs nothing and keeps a stray match out.
    if (name != name_ || !handler_) return;
    // The flag tells a missing object from an empty one, since D-Bus has no null string.
    handler_(hasObject ? std::optional<QString>(object) : std::nullopt);
}

KestSuiteNotifier::KestSuiteNotifier() : connection_(QDBusConnection::sessionBus()) {}

KestSuiteNotifier::KestSuiteNotifier(QDBusConnection connection) : connection_(std::move(connection)) {}

const KestSuiteNotifier& KestSuiteNotifier::shared() {
    static const KestSuiteNotifier notifier;
    return notifier;
}

void KestSuiteNotifier::post(const QString& name, const std::optional<QString>& object) const {
    // Without a bus the notification is dropped and the caller is not told.
    if (!connection_.isConnected()) return;
    QDBusMessage message = QDBusMessage::createSignal(objectPath, interfaceName, signalName);
    // Order and types must agree with the "sbs" signature and with `deliver`.
    message << name << object.has_value() << object.value_or(QString());
    connection_.send(message);
}

std::unique_ptr<KestSuiteObservation> KestSuiteNotifier::observe(const QString& name,
                                                                 KestSuiteObservation::Handler handler) const {
    std::unique_ptr<KestSuiteObservation> observation(new KestSuiteObservation(connection_, name, std::move(handler)));
    // Signals are delivered in the receiver's thread: the main thread, wherever the caller is.
    if (QCoreApplication* app = QCoreApplication::instance(); app && observation->thread() != app->thread())
        observation->moveToThread(app->thread());
    // Subscribing comes after the move, so the first signal already finds the right thread. The
    // empty service name accepts any sender. Without a bus the caller still gets an observation,
    // but it stays silent and its destructor has nothing to disconnect.
    if (connection_.isConnected())
        observation->connected_ = observation->connection_.connect(
            QString(), objectPath, interfaceName, signalName, QStringList{name}, QStringLiteral("sbs"),
            observation.get(), SLOT(deliver(QString, bool, QString)));
    return observation;
}
