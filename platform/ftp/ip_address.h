#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qb::ftp {

// A host's address, IPv4 or IPv6; an IPv4-mapped IPv6 address is held as the
// IPv4 address it maps, so that both spellings of one host compare equal.
struct IpAddress {
    int family = 0; // AF_INET or AF_INET6
    std::array<std::uint8_t, 16> bytes{};
    bool operator==(const IpAddress&) const = default;
};

// The address in a numeric text ("192.0.2.1", "2001:db8::1", "[::1]",
// "fe80::1%eth0"); nullopt for anything else.
std::optional<IpAddress> ParseIpAddress(std::string_view text);

// The address of the host at the other end of a connected socket.
std::optional<IpAddress> PeerAddress(int socket);

std::string IpAddressText(const IpAddress& address);

} // namespace qb::ftp
