// The app's protocol side wired as at start-up, for tests: the services the game controller and
// the application state need, in a container of their own, a local store in a temporary folder
// and a real ServerClient whose configuration names the server the test chose.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "controllers/AnalyticsController.h"
#include "controllers/FBController.h"
#include "di/ServiceContainer.h"
#include "net/ServerClient.h"

class KingController;
class AppModel;
class LocalDataController;
class TimerController;

namespace apptest {

// A folder under the system's temporary folder, removed with the object.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

class RecordingAnalytics : public AnalyticsController {
public:
    void logEvent(const std::string& name, const Properties& props) override {
        events.emplace_back(name, props);
    }
    void logError(const std::string& id, const std::string& message) override {
        errors.emplace_back(id, message);
    }
    std::vector<std::pair<std::string, Properties>> events;
    std::vector<std::pair<std::string, std::string>> errors;
};

class TestFB : public FBController {
public:
    TestFB() : FBController("100000000000001") {}
    // A stand-in token source only: the wirings need not hold the models Facebook uses.
    void inject(di::Injector& in) override { BaseController::inject(in); }
    std::optional<std::string> getToken() const override { return token; }
    std::optional<std::string> token;
};

// "server-config.xml" for a server on 127.0.0.1:port, with the client's debug traces on.
std::string configXml(std::uint16_t port);

class AppWiring {
public:
    // `port` 0: the configuration fails to load, so the client never connects by itself.
    AppWiring(const std::filesystem::path& storeFolder, std::uint16_t port);
    ~AppWiring();

    // Polls the client (and `also`) until `done` holds or a generous deadline passes.
    bool pumpUntil(const std::function<bool()>& done, const std::function<void()>& also = {},
                   std::chrono::milliseconds deadline = std::chrono::seconds(10));

    // Types of the bus events raised so far, among those the tests look at.
    std::vector<std::string> busEvents;
    // Every line the client and the app traced.
    std::vector<std::string> traces;

    std::unique_ptr<di::ServiceContainer> container;
    std::shared_ptr<di::EventBus> bus;
    std::shared_ptr<net::ServerClient> server;
    std::shared_ptr<KingController> game;
    std::shared_ptr<AppModel> model;
    std::shared_ptr<LocalDataController> local;
    std::shared_ptr<RecordingAnalytics> analytics;
    std::shared_ptr<TestFB> fb;
    std::shared_ptr<TimerController> timer;

private:
    std::vector<std::shared_ptr<di::Injectable>> services_;
};

}  // namespace apptest
