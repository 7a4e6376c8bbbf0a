/*
 * Asks the kernel over one netlink socket which TCP sockets are listening and reduces the replies
 * to yes, no or no answer. It sends a dump request for IPv4, reads the reply to its end marker,
 * then does the same for IPv6, so both families add to the same flags. A failed call or an error
 * reply gives no answer, even when matching sockets had already been seen.
 */
#include "KestKit/AI/KestListeningSockets.h"

#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cerrno>

std::optional<bool> kestListeningSocketsAreOurs(quint16 port, uid_t uid) {
    const int fd = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
    if (fd < 0) return std::nullopt;
    bool found = false, foreign = false, failed = false;
    for (const int family : {AF_INET, AF_INET6}) {
        struct {
            nlmsghdr header;
            inet_diag_req_v2 request;
        } message{};
        message.header.nlmsg_len = sizeof message;
        message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
        message.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
        message.request.sdiag_family = quint8(family);
        message.request.sdiag_protocol = IPPROTO_TCP;
        message.request.idiag_states = 1u << TCP_LISTEN;
        sockaddr_nl kernel{};
        kernel.nl_family = AF_NETLINK;
        if (::sendto(fd, &message, sizeof message, 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) < 0) {
            failed = true;
            break;
        }
        alignas(nlmsghdr) char buffer[32768];
        for (bool done = false; !done && !failed;) {
            const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
            // A signal may interrupt the read, so it is tried again; an empty read or another
            // error ends the check as failed.
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) {
                failed = true;
                break;
            }
            // The kernel's walking macros compare a signed length with the header's unsigned one; the length stays
            // signed so that a short last message ends the walk instead of wrapping round.
            int left = int(got);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wsign-compare"
            for (auto* header = reinterpret_cast<nlmsghdr*>(buffer); NLMSG_OK(header, left);
                 header = NLMSG_NEXT(header, left)) {
                // A dump can span several messages and several reads; only this marker shows that
                // the family is complete and the next request may go out.
                if (header->nlmsg_type == NLMSG_DONE) {
                    done = true;
                    break;
                }
                if (header->nlmsg_type == NLMSG_ERROR) {
                    failed = true;
                    break;
                }
                if (header->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg))) continue;
                const auto* socket = static_cast<const inet_diag_msg*>(NLMSG_DATA(header));
                // The port arrives in network byte order. The bound address is not looked at, so a
                // socket on any local address counts.
                if (ntohs(socket->id.idiag_sport) != port) continue;
                found = true;
                if (socket->idiag_uid != uid) foreign = true;
            }
#pragma GCC diagnostic pop
        }
        if (failed) break;
    }
    ::close(fd);
    if (failed) return std::nullopt;
    return found && !foreign;
}
