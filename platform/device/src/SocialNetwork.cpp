#include "device/SocialNetwork.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <system_error>

#include "display/Quad.h"
#include "runtime/Log.h"
#include "tween/Manager.h"
#include "ui/Button.h"
#include "ui/Label.h"

namespace device {
namespace {

// A kept login larger than this is treated as damaged and is not read.
constexpr std::uintmax_t kMaxFileBytes = 64 * 1024;
// The login panel gets one row for each user, so the list is capped; users after the eighth are
// ignored.
constexpr std::size_t kMaxUsers = 8;
constexpr double kGraphTimeoutSeconds = 10;

// Percent-encodes each byte other than letters, digits and - _ . ~, so a token cannot break the
// query it is put in: "a b&c" becomes "a%20b%26c". The loop variable is unsigned because isalnum
// and the index into hex both need a non-negative value.
std::string urlEncode(const std::string& s) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// The network's own test users: the local server knows their tokens.
std::vector<SocialNetwork::TestUser> defaultUsers() {
    return {{"Ayse Yilmaz", "test-token-ayse"},
            {"Mehmet Kaya", "test-token-mehmet"},
            {"John Smith", "test-token-john"},
            {"Layla Haddad", "test-token-layla"}};
}

}  // namespace

// The profile's options win over the host passed in and over the default users. Trailing slashes
// are cut from the host because each request path appended to it begins with one.
SocialNetwork::Options SocialNetwork::Options::fromProfile(const runtime::DeviceProfile& profile,
                                                           std::string graphHost,
                                                           std::filesystem::path file) {
    Options o;
    o.graphHost = profile.option("facebook.graphHost").value_or(std::move(graphHost));
    o.file = std::move(file);
    o.users = defaultUsers();
    if (auto text = profile.option("facebook.users")) {
        std::vector<TestUser> users;
        std::stringstream in(*text);
        std::string item;
        // Items are name=token pairs separated by semicolons, split at the first '='.
        // "a=1;=2;b=;c=x=y" gives a with token 1 and c with token x=y; the two items lacking a
        // name or a token are skipped and do not count towards the limit.
        while (std::getline(in, item, ';') && users.size() < kMaxUsers) {
            auto eq = item.find('=');
            if (eq == 0 || eq == std::string::npos || eq + 1 == item.size()) continue;
            users.push_back({item.substr(0, eq), item.substr(eq + 1)});
        }
        if (users.empty())
            runtime::trace("social network: option facebook.users names no user; using the default users");
        else
            o.users = std::move(users);
    }
    while (!o.graphHost.empty() && o.graphHost.back() == '/') o.graphHost.pop_back();
    return o;
}

// A token kept by an earlier run is taken over here without asking the graph again.
SocialNetwork::SocialNetwork(Options options)
    : options_(std::move(options)), loader_(std::make_shared<runtime::UrlLoader>()) {
    loadToken();
}

void SocialNetwork::init(std::string appId, std::string secondArg) {
    appId_ = std::move(appId);
    secondArg_ = std::move(secondArg);
    initialized_ = true;
}

SocialNetwork::~SocialNetwork() {
    // Drops the delayed calls registered under this object, such as the release scheduled by
    // closeDialog, along with the sprites they hold.
    tween::Manager::current().killDelayedCallsTo(this);
    // The buttons' handlers capture this object, so an open dialog has to leave the stage with it.
    if (dialog_) dialog_->removeFromParent();
}

// --- the kept token -------------------------------------------------------------------------

void SocialNetwork::loadToken() {
    std::error_code ec;
    // An empty path means that logins are not kept at all, and a missing file simply means logged
    // out; neither is traced.
    if (options_.file.empty() || !std::filesystem::exists(options_.file, ec)) return;
    // Too large a file, broken JSON and a missing or non-string accessToken all end in the catch
    // below, so a bad file costs the user a new login and not the start of the app.
    try {
        if (std::filesystem::file_size(options_.file) > kMaxFileBytes) throw std::runtime_error("too large");
        std::ifstream in(options_.file, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        const auto j = nlohmann::json::parse(text.str());
        token_ = j.at("accessToken").get<std::string>();
    } catch (const std::exception& e) {
        runtime::trace("social network: " + options_.file.filename().string() + " is damaged (" + e.what() +
                       "); logged out");
        token_.clear();
    }
}

// Brings the file in line with token_: an empty token deletes it, which is how logout forgets the
// login. Failures are only traced, as the token in memory still serves this run.
void SocialNetwork::saveToken() const {
    if (options_.file.empty()) return;
    std::error_code ec;
    if (token_.empty()) {
        std::filesystem::remove(options_.file, ec);
        return;
    }
    // An error here is not looked at; if the folder is missing, the temporary file fails to open
    // and the flush below reports it.
    std::filesystem::create_directories(options_.file.parent_path(), ec);
    const auto tmp = std::filesystem::path(options_.file.string() + ".tmp");
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        // The token is a credential: only the user may read it.
        std::filesystem::permissions(
            tmp, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write, ec);
        // The token goes in only after the permissions have been set on the still empty file.
        out << nlohmann::json{{"accessToken", token_}}.dump();
        if (!out.flush()) {
            runtime::trace("social network: cannot keep the login; it lasts for this run only");
            return;
        }
    }
    // The rename replaces an earlier login in one step, so a half-written file never takes its
    // place.
    std::filesystem::rename(tmp, options_.file, ec);
    if (ec) runtime::trace("social network: cannot keep the login (" + ec.message() + ")");
}

// --- login and graph ------------------------------------------------------------------------

void SocialNetwork::login(display::Stage& stage) {
    // Ignored while a dialog of either kind is open, without any event.
    if (dialog_) return;
    float y = 0, w = 0;
    const float rows = static_cast<float>(options_.users.size());
    // The height is in panel widths: 0.2 down to the first row, 0.138 a user (a 0.12 button times
    // the 1.15 step) and 0.22 for Cancel with its margins. Four users give 0.2 + 0.552 + 0.22 =
    // 0.972.
    openPanel(stage, "fbLoginDialog", texts_.loginTitle, 0.2f + rows * 0.138f + 0.22f, y, w);
    loginDialog_ = true;
    const float rowH = w * 0.12f;
    for (std::size_t i = 0; i < options_.users.size(); ++i) {
        addButton(
            "fbLoginUser" + std::to_string(i), options_.users[i].name, y, w, rowH,
            [this, i] { chooseUser(static_cast<int>(i)); }, 0x3B5998);
        y += rowH * 1.15f;
    }
    // The index -1 stands for Cancel; chooseUser treats any index outside the list that way.
    addButton(
        "fbLoginCancel", texts_.cancel, y + rowH * 0.2f, w, rowH, [this] { chooseUser(-1); }, 0x8A8D91);
}

// Ends in one of three events: CANCELLED at once, or FAILED or LOGGED_IN when the graph answers.
// The dialog stays open while the request runs.
void SocialNetwork::chooseUser(int index) {
    // confirming_ makes further taps, Cancel included, do nothing until the running request has
    // answered.
    if (!dialog_ || !loginDialog_ || confirming_) return;
    if (index < 0 || static_cast<std::size_t>(index) >= options_.users.size()) {
        closeDialog();
        runtime::trace("social network: login cancelled");
        dispatchEventWith(CANCELLED);
        return;
    }
    confirming_ = true;
    // A copy for the callback; token_ stays as it was until the graph accepts this one, so a
    // failed attempt does not end an existing login.
    const std::string token = options_.users[static_cast<std::size_t>(index)].token;
    runtime::UrlRequest req;
    req.url = options_.graphHost + "/me?access_token=" + urlEncode(token);
    req.timeoutSeconds = kGraphTimeoutSeconds;
    loader_->load(std::move(req), [this, token](const runtime::UrlResult& r) {
        confirming_ = false;
        // Closed before the event goes out, so a listener can open another dialog straight away.
        closeDialog();
        // Parsed without exceptions, since a failed request may bring no JSON at all; the result
        // is then no object and the login fails.
        const auto me = nlohmann::json::parse(r.bytes, nullptr, false);
        if (!r.success || !me.is_object() || !me.contains("id")) {
            runtime::trace(
                "social network: login failed (" +
                (r.success ? std::string("the graph's answer has no id")
                           : "HTTP " + std::to_string(r.status) + (r.error.empty() ? "" : ", " + r.error)) +
                ")");
            dispatchEventWith(FAILED);
            return;
        }
        // Set and saved before LOGGED_IN is dispatched, so a listener can already make graph
        // requests with it.
        token_ = token;
        saveToken();
        runtime::trace("social network: logged in");
        dispatchEventWith(LOGGED_IN);
    });
}

void SocialNetwork::logout() {
    // Read before the token is cleared, so that LOGGED_OUT goes out only when there was a login to
    // end.
    const bool was = isLoggedIn();
    token_.clear();
    saveToken();
    if (was) dispatchEventWith(LOGGED_OUT);
}

// Adds the token with '?' or '&' as the path requires: "/me" becomes "/me?access_token=...", and
// "/me?fields=id" gets "&access_token=...". The path itself is not encoded, so the caller must do
// that. done may be empty; on failure it gets false with whatever bytes arrived.
void SocialNetwork::graphRequest(const std::string& path, GraphDone done) {
    runtime::UrlRequest req;
    req.url = options_.graphHost + path + (path.find('?') == std::string::npos ? "?" : "&") +
              "access_token=" + urlEncode(token_);
    req.timeoutSeconds = kGraphTimeoutSeconds;
    loader_->load(std::move(req), [done = std::move(done)](const runtime::UrlResult& r) {
        if (!r.success)
            runtime::trace("social network: graph request failed (HTTP " + std::to_string(r.status) +
                           (r.error.empty() ? "" : ", " + r.error) + ")");
        if (done) done(r.success, r.bytes);
    });
}

// --- dialogs --------------------------------------------------------------------------------

std::shared_ptr<display::Sprite> SocialNetwork::openPanel(display::Stage& stage, const std::string& name,
                                                          const std::string& title, float heightInWidths,
                                                          float& y, float& w) {
    // Overwrites dialog_ and panel_, so callers first check that no dialog is open. The results y
    // and w, the first free height in the panel and the panel's width, are what the callers lay
    // out their content with.
    const float sw = std::max(1.0f, stage.stageWidth()), sh = std::max(1.0f, stage.stageHeight());
    dialog_ = std::make_shared<display::Sprite>();
    dialog_->setName(name);
    auto dim = std::make_shared<display::Quad>(sw, sh, 0x000000);
    dim->setAlpha(0.6f);
    dialog_->addChild(dim);

    // The panel is `heightInWidths` times as high as it is wide, and fits the stage either way.
    w = std::min(sw * 0.9f, sh * 0.92f / heightInWidths);
    panel_ = std::make_shared<display::Sprite>();
    // On a 1000 by 600 stage with heightInWidths 1.09, w is the smaller of 900 and 552 / 1.09,
    // about 506, so the panel is 552 high and the stage's height is what limits it.
    const float panelH = w * heightInWidths;
    panel_->setPosition((sw - w) / 2, (sh - panelH) / 2);
    panel_->addChild(std::make_shared<display::Quad>(w, panelH, 0xFFFFFF));
    auto header = std::make_shared<display::Quad>(w, w * 0.14f, 0x3B5998);
    panel_->addChild(header);
    auto label = std::make_shared<ui::Label>(title, ui::TextFormat{"MyriadBold", w * 0.055f, 0xFFFFFF, true},
                                             w * 0.92f, w * 0.14f);
    label->setPosition(w * 0.04f, 0);
    label->setName(name + "Title");
    panel_->addChild(label);
    dialog_->addChild(panel_);
    stage.addChild(dialog_);
    // The header takes 0.14 of the width, which leaves a gap of 0.06 below it.
    y = w * 0.2f;
    return panel_;
}

// Positions are relative to panel_, so openPanel must have run first. The button is 0.84 of the
// panel wide with 0.08 free on either side.
void SocialNetwork::addButton(const std::string& name, const std::string& text, float y, float w, float h,
                              std::function<void()> action, std::uint32_t color) {
    auto skin = std::make_shared<display::Quad>(w * 0.84f, h, color);
    auto but = std::make_shared<ui::Button>(skin, text);
    but->setLabelFormat(ui::TextFormat{"MyriadBold", h * 0.45f, 0xFFFFFF, true});
    but->setName(name);
    but->setPosition(w * 0.08f, y);
    but->on(
        display::Event::TRIGGERED, [action = std::move(action)](di::Event&) { action(); }, this);
    panel_->addChild(but);
}

void SocialNetwork::openDialog(display::Stage& stage, const std::string& title, const std::string& text,
                               const std::string& confirm, Pending pending) {
    // A refusal calls done(false) before this method returns, so callers must be ready for an
    // immediate answer.
    if (dialog_ || token_.empty()) {
        runtime::trace(token_.empty() ? "social network: a dialog needs a login; not shown"
                                      : "social network: a dialog is open already; not shown");
        if (pending.done) pending.done(false);
        return;
    }
    float y = 0, w = 0;
    loginDialog_ = false;
    // 1.09 widths hold the text from 0.2 to 0.7, the confirm button from 0.75 to 0.87 and Cancel
    // from 0.906 to 1.026, with 0.064 left at the bottom.
    openPanel(stage, "fbDialog", title, 1.09f, y, w);
    auto body = std::make_shared<ui::Label>(text, ui::TextFormat{"MyriadBold", w * 0.045f, 0x1C1E21, false},
                                            w * 0.84f, w * 0.5f);
    body->setName("fbDialogText");
    body->setPosition(w * 0.08f, y);
    panel_->addChild(body);
    // Waits here until confirmDialog takes it out; nothing is sent before the user confirms.
    pending_ = std::move(pending);
    const float rowH = w * 0.12f;
    addButton(
        "fbDialogConfirm", confirm, y + w * 0.55f, w, rowH, [this] { confirmDialog(true); }, 0x3B5998);
    addButton(
        "fbDialogCancel", texts_.cancel, y + w * 0.55f + rowH * 1.3f, w, rowH,
        [this] { confirmDialog(false); }, 0x8A8D91);
}

void SocialNetwork::confirmDialog(bool confirmed) {
    if (!dialog_ || loginDialog_) return;
    // Taken out and reset before any callback runs, so done may open the next dialog without its
    // pending data being lost or mixed with this one.
    Pending p = std::move(pending_);
    pending_ = {};
    closeDialog();
    if (!confirmed) {
        if (p.done) p.done(false);
        return;
    }
    runtime::UrlRequest req;
    // A plain '?' is enough because the paths given by the show methods carry no query of their
    // own.
    req.url = options_.graphHost + p.path + "?access_token=" + urlEncode(token_);
    req.method = "POST";
    req.body = p.body;
    req.contentType = "application/json";
    req.timeoutSeconds = kGraphTimeoutSeconds;
    // done reports whether the post succeeded, not merely that the user confirmed; the dialog has
    // been closed by then.
    loader_->load(std::move(req), [done = std::move(p.done)](const runtime::UrlResult& r) {
        if (!r.success)
            runtime::trace("social network: the dialog's post failed (HTTP " + std::to_string(r.status) +
                           (r.error.empty() ? "" : ", " + r.error) + ")");
        if (done) done(r.success);
    });
}

void SocialNetwork::closeDialog() {
    if (!dialog_) return;
    // The button that closes is inside the dialog: let go of it after its own handler.
    auto dialog = std::move(dialog_);
    auto panel = std::move(panel_);
    dialog->removeFromParent();
    // The empty function is there for its captures: they hold the sprites until the delayed call
    // has run, after the tapped button's handler has returned.
    tween::delayedCall(0, [dialog, panel] {}, {this, "release"});
    loginDialog_ = false;
}

// The link is both the text shown and the posted value. nlohmann escapes it for JSON, but dump
// throws on text that is not valid UTF-8.
void SocialNetwork::showAppInvite(display::Stage& stage, const std::string& link, DialogDone done) {
    openDialog(stage, texts_.invite, link, texts_.send,
               {"/me/invites", nlohmann::json{{"link", link}}.dump(), std::move(done)});
}

// The title serves twice, as the dialog's header and as a field of the post; `to` and actionType
// are only posted, not shown.
void SocialNetwork::showGameRequest(display::Stage& stage, const std::string& message,
                                    const std::string& title, const std::string& to,
                                    const std::string& actionType, DialogDone done) {
    openDialog(
        stage, title, message, texts_.send,
        {"/me/apprequests",
         nlohmann::json{{"message", message}, {"title", title}, {"to", to}, {"action_type", actionType}}
             .dump(),
         std::move(done)});
}

// The user sees the name and description; the link and picture go only into the post.
void SocialNetwork::showShare(display::Stage& stage, const std::string& name, const std::string& description,
                              const std::string& link, const std::string& picture, DialogDone done) {
    openDialog(
        stage, texts_.share, name + "\n" + description, texts_.share,
        {"/me/feed",
         nlohmann::json{{"name", name}, {"description", description}, {"link", link}, {"picture", picture}}
             .dump(),
         std::move(done)});
}

}  // namespace device
