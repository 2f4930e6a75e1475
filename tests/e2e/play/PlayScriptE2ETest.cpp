// `scripts/play` on a fresh data folder, as a newcomer's first run: the app on the simulated phone
// against the script's own server, a coin pack bought through the store's dialog by taps in a
// headless run, and the coins read back from the server's database. The usual ports are held by
// another program meanwhile, so the script has to find free ones and tell the app.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "../ServerDatabase.h"

namespace fs = std::filesystem;

namespace {

// A listening socket on a loopback port, when the port is free to take.
struct HeldPort {
    explicit HeldPort(std::uint16_t port) {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 4) != 0) {
            if (fd >= 0) ::close(fd);
            fd = -1;
        }
    }
    ~HeldPort() {
        if (fd >= 0) ::close(fd);
    }
    HeldPort(const HeldPort&) = delete;
    HeldPort& operator=(const HeldPort&) = delete;
    int fd = -1;
};

std::string run(const std::string& command, int& status) {
    std::string out;
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) return out;
    std::array<char, 4096> buf{};
    while (std::size_t n = std::fread(buf.data(), 1, buf.size(), p)) out.append(buf.data(), n);
    status = ::pclose(p);
    return out;
}

std::string quoted(const fs::path& p) {
    return "'" + p.string() + "'";
}

TEST(PlayScript, ANewcomerBuysCoinsThroughTheStoreOnAFreshDataFolder) {
    const fs::path dir =
        fs::temp_directory_path() / ("king-e2e-play-" + std::to_string(std::random_device{}()));
    fs::create_directories(dir);
    const fs::path data = dir / "data";  // not there yet: the script makes it
    const fs::path script = dir / "buy.txt";
    // The first lobby on a device shows the social-network prompt, then the item shop.
    std::ofstream(script) << "tap guestBut\n"
                             "tap itemWindow/closeBut\n"
                             "tap moneyPanel\n"
                             "tap purchaseWin/buyBut\n"
                             "tap storeDialogBuy\n"
                             "tap moneyWin/okBut\n";
    HeldPort socket(9933), http(8080), https(8443);

    // The player's own environment chooses nothing: the script's defaults are under test.
    const std::string command = "env -u KING_DEVICE_PROFILE -u KING_PLATFORM_SETTINGS bash " +
                                quoted(fs::path(KING_SOURCE_DIR) / "scripts/play") + " --data " +
                                quoted(data) + " --prebuilt " + quoted(KING_BUILD_DIR) +
                                " --headless --script " + quoted(script) + " 2>" + quoted(dir / "stderr");
    int status = -1;
    const std::string out = run(command, status);
    std::ifstream errIn(dir / "stderr");
    const std::string err((std::istreambuf_iterator<char>(errIn)), std::istreambuf_iterator<char>());
    EXPECT_EQ(status, 0) << out << err.substr(err.size() > 4000 ? err.size() - 4000 : 0);
    EXPECT_NE(out.find("script: tapped moneyWin/okBut"), std::string::npos) << out;
    if (socket.fd >= 0) {
        EXPECT_EQ(out.find("king-server on 127.0.0.1:9933 "), std::string::npos) << out;
    }

    EXPECT_EQ(e2e::sql(data / "server.db", "SELECT COUNT(*) FROM accounts"), 1);
    EXPECT_EQ(e2e::sql(data / "server.db", "SELECT money FROM accounts"), 5000 + 5000)
        << "the first pack's coins, stored by the server";
    EXPECT_EQ(e2e::sql(data / "server.db", "SELECT COUNT(*) FROM purchases"), 1);
    std::ifstream inventory(data / "store/googlePlay/inventory.json");
    const std::string left((std::istreambuf_iterator<char>(inventory)), std::istreambuf_iterator<char>());
    EXPECT_EQ(left.find("coins_1"), std::string::npos) << "consumed at the store: " << left;

    std::error_code ec;
    fs::remove_all(dir, ec);
}

}  // namespace
