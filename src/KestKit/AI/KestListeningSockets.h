#pragma once
// Who owns the sockets listening on a TCP port, asked of the kernel's socket diagnostics
// (NETLINK_SOCK_DIAG, tcp over IPv4 and IPv6, listening state only). Unlike the text tables of
// /proc/net, which walk every connection of the machine (milliseconds on a busy one), this lists
// only the listening sockets, so a check before every request costs next to nothing.
// Safe from any thread.
#include <sys/types.h>
#include <QtGlobal>
#include <optional>

// True when at least one socket listens on `port` and every one belongs to `uid`; false when none
// listens or one belongs to someone else; none when the kernel could not be asked.
std::optional<bool> kestListeningSocketsAreOurs(quint16 port, uid_t uid);
