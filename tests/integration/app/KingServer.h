// The real king-server, started on a free loopback port with a database in a temporary folder and
// stopped with the object.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace apptest {

class KingServer {
public:
    // `settingsJson`, when given, is written beside the database and passed with --settings;
    // `extraArgs` follow the server's other arguments (e.g. "--seed", "7").
    explicit KingServer(const std::filesystem::path& folder, const std::string& settingsJson = {},
                        const std::vector<std::string>& extraArgs = {});
    ~KingServer();
    KingServer(const KingServer&) = delete;
    KingServer& operator=(const KingServer&) = delete;

    std::uint16_t port() const { return port_; }
    std::uint16_t httpPort() const { return httpPort_; }
    std::filesystem::path database() const { return folder_ / "king.db"; }
    std::string log() const;

private:
    std::filesystem::path folder_;
    int pid_ = -1;
    std::uint16_t port_ = 0;
    std::uint16_t httpPort_ = 0;
};

}  // namespace apptest
