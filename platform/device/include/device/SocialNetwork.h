// The device's social network (its Facebook facility). On this desktop build it is simulated: the
// login dialog, drawn over the app, offers the network's test users (or Cancel); the chosen user's
// access token is confirmed with the graph and kept in a file of the data folder, so the next
// start is logged in without the dialog. Graph requests go over HTTP(S) to the graph host (the
// local server's front), and the app-invite, game-request and share dialogs post what the player
// confirmed there. Every answer comes later, on the frame loop.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "di/EventDispatcher.h"
#include "display/Sprite.h"
#include "display/Stage.h"
#include "runtime/DeviceProfile.h"
#include "runtime/FrameLoop.h"
#include "runtime/UrlLoader.h"

namespace device {

class SocialNetwork : public di::EventDispatcher {
public:
    static constexpr const char* LOGGED_IN = "socialLoggedIn";
    static constexpr const char* LOGGED_OUT = "socialLoggedOut";
    static constexpr const char* CANCELLED = "socialLoginCancelled";
    static constexpr const char* FAILED = "socialLoginFailed";
    static constexpr const char* FILE_NAME = "social-network.json";

    struct TestUser {
        std::string name;
        std::string token;
    };
    struct Options {
        std::string graphHost;  // "https://127.0.0.1:8443/graph"
        std::filesystem::path file;
        std::vector<TestUser> users;
        // The profile's options: "facebook.graphHost" replaces the host, "facebook.users" the
        // test users ("Name=token;Name=token").
        static Options fromProfile(const runtime::DeviceProfile& profile, std::string graphHost,
                                   std::filesystem::path file);
    };
    // The words of the dialogs, in the app's language.
    struct Texts {
        std::string loginTitle = "Log in with Facebook";
        std::string cancel = "Cancel";
        std::string send = "Send";
        std::string share = "Share";
        std::string invite = "Invite";
    };
    using GraphDone = std::function<void(bool ok, const std::string& body)>;
    using DialogDone = std::function<void(bool sent)>;

    explicit SocialNetwork(Options options);
    ~SocialNetwork() override;
    SocialNetwork(const SocialNetwork&) = delete;
    SocialNetwork& operator=(const SocialNetwork&) = delete;

    // The app's id with the network, and the network's second start-up value (the app passes an
    // empty one); kept for what the app asks of the network afterwards.
    void init(std::string appId, std::string secondArg);
    bool initialized() const { return initialized_; }
    const std::string& appId() const { return appId_; }

    bool isLoggedIn() const { return !token_.empty(); }
    const std::string& accessToken() const { return token_; }

    // Shows the login dialog over everything on `stage`; the outcome is LOGGED_IN, CANCELLED or
    // FAILED. Nothing happens while a dialog is open.
    void login(display::Stage& stage);
    void logout();

    // GET graphHost + path with the token; `done` gets the answer's text, or false.
    void graphRequest(const std::string& path, GraphDone done);

    void showAppInvite(display::Stage& stage, const std::string& link, DialogDone done = {});
    void showGameRequest(display::Stage& stage, const std::string& message, const std::string& title,
                         const std::string& to, const std::string& actionType, DialogDone done = {});
    void showShare(display::Stage& stage, const std::string& name, const std::string& description,
                   const std::string& link, const std::string& picture, DialogDone done = {});

    // What the player's tap on a dialog's button does (the login dialog's user `index`, or -1).
    void chooseUser(int index);
    void confirmDialog(bool confirmed);
    bool isDialogOpen() const { return static_cast<bool>(dialog_); }

    void setTexts(Texts texts) { texts_ = std::move(texts); }
    const Options& options() const { return options_; }
    runtime::UrlLoader& loader() { return *loader_; }
    [[nodiscard]] runtime::StepHandle attach(runtime::FrameLoop& loop) { return loader_->attach(loop); }

private:
    struct Pending {
        std::string path;
        std::string body;
        DialogDone done;
    };
    std::shared_ptr<display::Sprite> openPanel(display::Stage& stage, const std::string& name,
                                               const std::string& title, float heightInWidths, float& y,
                                               float& w);
    void addButton(const std::string& name, const std::string& text, float y, float w, float h,
                   std::function<void()> action, std::uint32_t color);
    void openDialog(display::Stage& stage, const std::string& title, const std::string& text,
                    const std::string& confirm, Pending pending);
    void closeDialog();
    void loadToken();
    void saveToken() const;

    Options options_;
    Texts texts_;
    std::shared_ptr<runtime::UrlLoader> loader_;
    std::string token_;
    std::string appId_, secondArg_;
    bool initialized_ = false;
    std::shared_ptr<display::Sprite> dialog_;
    std::shared_ptr<display::Sprite> panel_;
    bool loginDialog_ = false;
    bool confirming_ = false;  // a chosen user's token is being confirmed
    Pending pending_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace device
