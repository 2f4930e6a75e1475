// The device's Facebook for a test app: the mobile controller on the simulated social network,
// whose graph is an in-process front the test runs.
#pragma once

#include <asio.hpp>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "NavKit.h"
#include "controllers/LocaleController.h"
#include "controllers/MobileFBController.h"
#include "device/SocialNetwork.h"

namespace fbtest {

// Logged in as Ayse (her token kept from an earlier run) or not; the graph on 127.0.0.1:graphPort.
inline std::shared_ptr<MobileFBController> mobileFacebook(navtest::NavApp& app, unsigned short graphPort,
                                                          bool loggedIn) {
    const auto file = app.dir.path() / device::SocialNetwork::FILE_NAME;
    std::filesystem::remove(file);
    if (loggedIn) std::ofstream(file) << R"({"accessToken": "test-token-ayse"})";
    device::SocialNetwork::Options o;
    o.graphHost = "http://127.0.0.1:" + std::to_string(graphPort) + "/graph";
    o.file = file;
    o.users = {{"Ayse Yilmaz", "test-token-ayse"}};
    auto c =
        std::make_shared<MobileFBController>("100000000000001", std::make_shared<device::SocialNetwork>(o));
    c->gameController = app.game;
    c->dispatcher = app.bus;
    c->analytics = app.analytics;
    c->locale = app.container->get<LocaleController>();
    return c;
}

// The graph's front and the network's loader, until `done` or about a second and a half.
template <class F>
void pump(asio::io_context& io, MobileFBController& c, F done) {
    for (int i = 0; i < 300 && !done(); ++i) {
        io.poll();
        io.restart();
        c.network()->loader().poll();
        c.network()->loader().wait(5);
    }
}

}  // namespace fbtest
