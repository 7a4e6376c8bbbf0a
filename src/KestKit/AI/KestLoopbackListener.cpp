#include "KestKit/AI/KestLoopbackListener.h"

#include <QByteArrayList>
#include <QFile>

namespace {

constexpr const char* kListening = "0A";  // TCP_LISTEN

// Addresses as the tables print them: each 32-bit word in host order, in hexadecimal.
bool reachesLoopback(const QByteArray& address) {
    if (address.size() == 8) return address == "0100007F" || address == "00000000";
    if (address.size() == 32)
        return address == "00000000000000000000000000000000" || address == "0000000000000000FFFF00000100007F";
    return false;
}

// Adds what one table says about the port; false when the table could not be read at all.
void scan(const QString& path, quint16 port, uid_t uid, bool& any, bool& foreign) {
    QFile table(path);
    if (!table.open(QIODevice::ReadOnly)) return;
    const QByteArrayList lines = table.readAll().split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArrayList fields = lines[i].simplified().split(' ');
        if (fields.size() < 8 || fields[3] != kListening) continue;
        const QByteArray& local = fields[1];
        const qsizetype colon = local.indexOf(':');
        if (colon < 0) continue;
        bool portOk = false;
        // The port is hexadecimal: 1F90 is 8080.
        if (local.mid(colon + 1).toUInt(&portOk, 16) != port || !portOk) continue;
        if (!reachesLoopback(local.left(colon))) continue;
        bool uidOk = false;
        const qulonglong owner = fields[7].toULongLong(&uidOk);
        any = true;
        // An owner that cannot be parsed counts as someone else.
        if (!uidOk || owner != qulonglong(uid)) foreign = true;
    }
}

}  // namespace

KestLoopbackListenerOwner kestLoopbackListenerOwner(quint16 port, uid_t uid, const QString& procRoot) {
    bool any = false, foreign = false;
    scan(procRoot + QStringLiteral("/net/tcp"), port, uid, any, foreign);
    scan(procRoot + QStringLiteral("/net/tcp6"), port, uid, any, foreign);
    if (foreign) return KestLoopbackListenerOwner::someoneElse;
    return any ? KestLoopbackListenerOwner::ours : KestLoopbackListenerOwner::none;
}
