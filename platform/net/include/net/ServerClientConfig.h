// Where the game server is: the contents of "server-config.xml" (root ServerClientConfig).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace net {

struct ServerClientConfig {
    std::string ip = "127.0.0.1";
    std::uint16_t port = 9933;
    std::string zone = "King";
    bool debug = false;
    std::uint16_t httpPort = 8080;
    bool useTunnel = true;
    std::int32_t tunnelPollingRate = 500;  // milliseconds

    bool operator==(const ServerClientConfig&) const = default;
};

// Parses the XML text. Fails (nullopt + reason) on malformed XML, another root, or a missing or
// invalid ip or port. Other elements that are missing keep their defaults; invalid ones keep their
// defaults and add a line to `warnings`.
std::optional<ServerClientConfig> parseServerClientConfig(std::string_view xml, std::string* error = nullptr,
                                                          std::vector<std::string>* warnings = nullptr);

// "server-config.xml?v=2" -> "server-config.xml": a query means nothing to a packaged file.
std::string stripUrlQuery(std::string_view url);

}  // namespace net
