/*
 * Turns numeric text or a connected socket's peer into one comparable address form, and that form
 * back into text. Both ways in end in FromIpv4 or FromIpv6, so a typed address and a socket's peer
 * can be compared directly.
 */
#include "platform/ftp/ip_address.h"

#include <cstring>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace qb::ftp {
namespace {

IpAddress FromIpv4(const in_addr& raw) {
    IpAddress address;
    address.family = AF_INET;
    // Fills the first 4 of 16 bytes; the rest stay zero, as equality compares them all.
    std::memcpy(address.bytes.data(), &raw, sizeof raw);
    return address;
}

IpAddress FromIpv6(const in6_addr& raw) {
    if (IN6_IS_ADDR_V4MAPPED(&raw)) {
        in_addr v4{};
        std::memcpy(&v4, raw.s6_addr + 12, sizeof v4);
        return FromIpv4(v4);
    }
    IpAddress address;
    address.family = AF_INET6;
    std::memcpy(address.bytes.data(), &raw, sizeof raw);
    return address;
}

} // namespace

// Brackets go before the zone: "[fe80::1%eth0]" becomes "fe80::1%eth0", then "fe80::1".
std::optional<IpAddress> ParseIpAddress(std::string_view text) {
    if (text.size() >= 2 && text.front() == '[' && text.back() == ']')
        text = text.substr(1, text.size() - 2);
    // A zone names the interface, not the host.
    text = text.substr(0, text.find('%'));
    if (text.empty() || text.size() >= INET6_ADDRSTRLEN)
        return std::nullopt;
    // inet_pton needs a terminating null, which a string_view does not promise.
    const std::string terminated(text);
    in_addr v4{};
    if (::inet_pton(AF_INET, terminated.c_str(), &v4) == 1)
        return FromIpv4(v4);
    in6_addr v6{};
    if (::inet_pton(AF_INET6, terminated.c_str(), &v6) == 1)
        return FromIpv6(v6);
    return std::nullopt;
}

std::optional<IpAddress> PeerAddress(int socket) {
    sockaddr_storage peer{};
    socklen_t length = sizeof peer;
    if (::getpeername(socket, reinterpret_cast<sockaddr*>(&peer), &length) != 0)
        return std::nullopt;
    if (peer.ss_family == AF_INET)
        return FromIpv4(reinterpret_cast<const sockaddr_in&>(peer).sin_addr);
    if (peer.ss_family == AF_INET6)
        return FromIpv6(reinterpret_cast<const sockaddr_in6&>(peer).sin6_addr);
    return std::nullopt;
}

// Empty when the family is neither AF_INET nor AF_INET6, as in a default IpAddress.
std::string IpAddressText(const IpAddress& address) {
    char text[INET6_ADDRSTRLEN] = {};
    if (!::inet_ntop(address.family, address.bytes.data(), text, sizeof text))
        return {};
    return text;
}

} // namespace qb::ftp
