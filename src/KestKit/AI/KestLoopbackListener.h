#pragma once
// Who is listening on a loopback port: a secret (a bearer token, an API key) goes to a loopback
// server only when every socket that could take a connection to 127.0.0.1 on that port belongs to
// this user, as the kernel's socket tables say (/proc/net/tcp and tcp6, their uid column). Any
// other user of the machine can open a port; only our own programs may see our tokens.
//
// Sockets that count: those in the listening state bound to 127.0.0.1, 0.0.0.0, :: or
// ::ffff:127.0.0.1 on the port. `procRoot` is a parameter for tests. Safe from any thread.
#include <QString>
#include <sys/types.h>

enum class KestLoopbackListenerOwner {
    none,       // nothing listens there
    ours,       // every such socket belongs to `uid`
    someoneElse // at least one belongs to another user
};

KestLoopbackListenerOwner kestLoopbackListenerOwner(quint16 port, uid_t uid,
                                                    const QString& procRoot = QStringLiteral("/proc"));
