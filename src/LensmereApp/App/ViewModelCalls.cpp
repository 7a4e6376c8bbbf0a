/*
 * Looks a method up by its signature in the target's meta-object before invoking it, so a missing
 * name ends in a warning and false. True means the call was made; whatever the method returns is
 * discarded.
 */
#include "LensmereApp/App/ViewModelCalls.h"

#include <QLoggingCategory>
#include <QMetaMethod>
#include <QSet>

Q_LOGGING_CATEGORY(lcViewModelCalls, "lensmere.app.calls", QtWarningMsg)

namespace {

void reportMissing(const QObject* target, const QByteArray& signature) {
    // Kept for the life of the process and keyed by signature alone, so a second class lacking the
    // same method adds no warning.
    static QSet<QByteArray> reported;
    if (reported.contains(signature)) return;
    reported.insert(signature);
    qCWarning(lcViewModelCalls) << target->metaObject()->className() << "offers no" << signature;
}

bool has(const QObject* target, const QByteArray& signature) {
    return target->metaObject()->indexOfMethod(QMetaObject::normalizedSignature(signature.constData())) >= 0;
}

}  // namespace

namespace ViewModelCalls {

bool call(QObject* target, const char* method) {
    if (!target) return false;
    const QByteArray signature = QByteArray(method) + "()";
    if (!has(target, signature)) {
        reportMissing(target, signature);
        return false;
    }
    return QMetaObject::invokeMethod(target, method, Qt::DirectConnection);
}

bool callWithDouble(QObject* target, const char* method, double value) {
    if (!target) return false;
    const QByteArray signature = QByteArray(method) + "(double)";
    // Parameter types are matched by name, so a method declared with qreal needs its own lookup
    // and argument below, even where both are the same type.
    if (has(target, signature)) return QMetaObject::invokeMethod(target, method, Qt::DirectConnection, Q_ARG(double, value));
    const QByteArray withReal = QByteArray(method) + "(qreal)";
    if (has(target, withReal)) return QMetaObject::invokeMethod(target, method, Qt::DirectConnection, Q_ARG(qreal, value));
    // The last resort drops the value and still reports true.
    if (has(target, QByteArray(method) + "()")) return QMetaObject::invokeMethod(target, method, Qt::DirectConnection);
    reportMissing(target, signature);
    return false;
}

bool callWithInt(QObject* target, const char* method, int value) {
    if (!target) return false;
    const QByteArray signature = QByteArray(method) + "(int)";
    if (!has(target, signature)) {
        reportMissing(target, signature);
        return false;
    }
    return QMetaObject::invokeMethod(target, method, Qt::DirectConnection, Q_ARG(int, value));
}

}  // namespace ViewModelCalls
