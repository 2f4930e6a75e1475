// Fixtures of the protocol tests: the app offline, and the app connected to a FakePeer.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "AppWiring.h"
#include "FakePeer.h"
#include "net/ServerEvents.h"

class PurchaseController;

namespace apptest {

// A login reply with every key, as a new guest gets it.
net::ServerObject fullLoginReply();

// The plain shop with no windows: in kits of other screens the shop's windows (the first lobby's
// item shop, a new campaign's coin window) would stand over what the tests look at.
std::shared_ptr<PurchaseController> shopWithoutWindows();

inline net::ServerUser testUser(std::int32_t id = 7, const std::string& name = "guest_7") {
    net::ServerUser u;
    u.id = id;
    u.name = name;
    return u;
}

// Raises what the client raises for a reply or push.
inline void reply(net::ServerClient& server, const std::string& cmd, const net::ServerObject& params = {}) {
    net::ExtensionResponseEvent e(cmd, params, std::nullopt);
    server.dispatchEvent(e);
}

inline void loginWith(net::ServerClient& server, const net::ServerObject& data,
                      net::ServerUser user = testUser()) {
    net::LoginEvent e(std::move(user), data, "King");
    server.dispatchEvent(e);
}

// No server: the configuration does not load and nothing connects.
class OfflineApp : public ::testing::Test {
protected:
    TempDir dir;
    AppWiring app{dir.path(), 0};
};

// Connected to a FakePeer; the login the app sends on connection has arrived there.
class ConnectedApp : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(
            app->pumpUntil([&] { return peer.count(net::MessageKind::Login) == 1; }, [&] { peer.poll(); }));
    }
    bool pumpUntil(const std::function<bool()>& done) {
        return app->pumpUntil(done, [&] { peer.poll(); });
    }
    // Waits until the peer has `n` messages of that kind and command.
    bool waitFor(net::MessageKind kind, const std::string& command, std::size_t n = 1);

    TempDir dir;
    FakePeer peer;
    std::unique_ptr<AppWiring> app = std::make_unique<AppWiring>(dir.path(), peer.port());
};

}  // namespace apptest
