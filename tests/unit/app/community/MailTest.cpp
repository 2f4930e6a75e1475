// The mail: the message record read from the wire, what each type of message shows, the mailbox
// model, the controller's answers and claims, and the mail window drawn with every kind of row.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>

#include "ComponentKit.h"
#include "components/BaseButton.h"
#include "components/ImageLoader.h"
#include "components/MailItemRenderer.h"
#include "components/MailWindow.h"
#include "controllers/LocaleController.h"
#include "controllers/MailController.h"
#include "events/AppEvent.h"
#include "models/AppModel.h"
#include "models/MailModel.h"
#include "models/ShortPlayer.h"
#include "net/ServerObject.h"
#include "runtime/Settings.h"
#include "tween/Manager.h"
#include "ui/Label.h"
#include "ui/List.h"

namespace {

using comptest::kit;
using Look = MailItemRenderer::Look;
using Picture = MailItemRenderer::Picture;
using Buttons = MailItemRenderer::Buttons;

// Builds a message as the server would send it. A name or id that is not given is left out of the
// object altogether, so the reader meets a missing field and not an empty string.
net::ServerObject wire(int id, int type, const std::string& data, std::optional<std::string> fbName = {},
                       std::optional<std::string> fbId = {}, int senderId = 42) {
    net::ServerObject o;
    o.putInt("messageId", id);
    o.putInt("type", type);
    o.putInt("timeSent", 1'700'000'000);
    if (fbName) o.putUtfString("fbName", *fbName);
    if (fbId) o.putUtfString("fbId", *fbId);
    o.putInt("senderId", senderId);
    o.putUtfString("data", data);
    return o;
}

MailMessage read(const net::ServerObject& o) {
    MailMessage m;
    m.initFrom(o);
    return m;
}

// Dates are the device's local time; these tests fix the zone.
struct UtcZone {
    // The zone belongs to the process, so it stays UTC after this object is gone.
    UtcZone() {
        // The last argument replaces a zone that is already set; tzset then makes the C library
        // read the new value.
        setenv("TZ", "UTC", 1);
        tzset();
    }
};

TEST(MailMessageTest, EachTypeShowsItsPictureTextAndButtons) {
    const std::string admin =
        R"({"translateId":"T_AdminNews","translateParams":[{"type":"string","value":"King"}]})";
    struct Case {
        int type;
        std::string data;
        std::optional<std::string> fbName;
        Picture picture;
        std::string key;
        std::vector<std::string> params;
        Buttons buttons;
    };
    // Type 10 takes its text key and parameters from the payload, while the friend and gift types
    // use a fixed key with the sender's name as the parameter. Without a name, type 121 falls back
    // to "Guest" plus the sender id, giving "Guest42" from the default id 42.
    const Case cases[] = {
        {10, admin, std::nullopt, Picture::Admin, "T_AdminNews", {"King"}, Buttons::None},
        {120, "{}", "Ayse", Picture::Sender, "T_FriendInvite", {"Ayse"}, Buttons::ConfirmCancel},
        {121, "{}", std::nullopt, Picture::Sender, "T_FriendInviteAccept", {"Guest42"}, Buttons::Delete},
        {122, "{}", "Ayse", Picture::Sender, "T_FriendInviteReject", {"Ayse"}, Buttons::Delete},
        {130, R"({"giftId":7})", "Ayse", Picture::Gift, "T_GiftSentFrom", {"Ayse"}, Buttons::Collect},
        // An administrators' type without its own row, and a type nobody knows: an empty box.
        {11, admin, std::nullopt, Picture::None, "", {}, Buttons::None},
        {999, "{}", "Ayse", Picture::None, "", {}, Buttons::None},
    };
    for (const Case& c : cases) {
        const MailMessage m = read(wire(1, c.type, c.data, c.fbName));
        const Look look = MailItemRenderer::lookOf(m);
        EXPECT_EQ(look.picture, c.picture) << c.type;
        EXPECT_EQ(look.textKey, c.key) << c.type;
        EXPECT_EQ(look.params, c.params) << c.type;
        EXPECT_EQ(look.buttons, c.buttons) << c.type;
        // Being an administrators' message depends on the number alone: type 11 counts as one
        // although its row shows nothing.
        EXPECT_EQ(m.isAdminMessage(), c.type < 100) << c.type;
        // The range includes both ends, 120 to 122, so the gift type 130 stays outside it.
        EXPECT_EQ(m.friendInvite(), c.type >= 120 && c.type <= 122) << c.type;
    }
}

TEST(MailMessageTest, ParametersInOrderSkippingUnknownOnesWithTimestampsAsDates) {
    UtcZone utc;
    // Of five elements two survive. The colour has an unknown type, the second string has no value
    // and the last element has no type; each is dropped without ending the reading or leaving a
    // gap in the list.
    const MailMessage m = read(wire(
        5, 10,
        R"({"translateId":"T_Promo","translateParams":[{"type":"string","value":"X"},{"type":"colour","value":"red"},)"
        R"({"type":"timestamp","value":1741046400},{"type":"string"},{"value":"no type"}]})"));
    EXPECT_EQ(m.translateId, "T_Promo");
    EXPECT_EQ(m.translateParams, (std::vector<std::string>{"X", "Tue Mar 4 2025"}));
    ASSERT_TRUE(m.data);
    EXPECT_EQ(MailMessage::dateText(0), "Thu Jan 1 1970");
    // The last second of 2025 in UTC. One second more, or a zone ahead of UTC, would give the next
    // day and year.
    EXPECT_EQ(MailMessage::dateText(1767225599), "Wed Dec 31 2025");
}

// A timestamp no date can show (beyond 64-bit seconds, beyond a year that fits, or not a number) is treated
// as missing: skipped like an element without a value.
TEST(MailMessageTest, ATimestampNoDateCanShowIsTreatedAsMissing) {
    UtcZone utc;
    // The 17-digit values fit in 64 bits but need a year that the int in the C library's tm cannot
    // hold. The quoted number is a JSON string, so it is refused even though its digits make a
    // good date.
    for (const char* value : {"1e20", "-1e300", "-9.3e18", "18446744073709551615", "67768036191676800",
                              "-67768040609740801", "\"1741046400\"", "true", "null"}) {
        // The value is pasted in as it stands, so quotes inside it become part of the JSON. The
        // strings on either side show that reading goes on past the refused element.
        const MailMessage m = read(wire(8, 10,
                                        std::string(R"({"translateId":"T_Promo","translateParams":[)") +
                                            R"({"type":"string","value":"X"},{"type":"timestamp","value":)" +
                                            value + R"(},{"type":"string","value":"Y"}]})"));
        EXPECT_EQ(m.translateParams, (std::vector<std::string>{"X", "Y"})) << value;
    }
    // A fraction of a second within range is still the date it falls on.
    const MailMessage m = read(
        wire(9, 10,
             R"({"translateId":"T_Promo","translateParams":[{"type":"timestamp","value":1741046400.75}]})"));
    EXPECT_EQ(m.translateParams, (std::vector<std::string>{"Tue Mar 4 2025"}));
}

TEST(MailMessageTest, APayloadThatIsNotAJsonObjectLeavesTheMessageWithoutText) {
    // Broken JSON, an array, a bare string and no payload at all. The middle two parse well but
    // are not objects, and are treated the same way.
    for (const char* bad : {"not json", "[1,2]", "\"text\"", ""}) {
        const MailMessage m = read(wire(6, 10, bad));
        EXPECT_FALSE(m.data) << bad;
        EXPECT_TRUE(m.translateId.empty()) << bad;
        EXPECT_TRUE(m.translateParams.empty()) << bad;
        // The id travels outside the payload, so the message can still be answered or deleted.
        EXPECT_EQ(m.messageId, 6);
        EXPECT_EQ(MailItemRenderer::lookOf(m).textKey, "") << bad;
    }
    // A gift whose payload cannot be read names no gift; its row still offers the collection.
    const MailMessage gift = read(wire(7, 130, "{oops"));
    EXPECT_FALSE(gift.giftId());
    // The buttons follow from the message type, not from the payload.
    EXPECT_EQ(MailItemRenderer::lookOf(gift).buttons, Buttons::Collect);
}

TEST(MailMessageTest, MissingParametersKeepTheirPlaceholders) {
    // "T_FriendInvite" reads "%1$s wants to be your friend."; a key naming two parameters given one.
    const auto& locale = *kit().locale;
    EXPECT_NE(locale.getTranslation("T_FriendInvite", {}).find("%1$s"), std::string::npos);
    // An unknown key comes back as its own text, with the placeholder in it untouched.
    EXPECT_EQ(locale.getTranslation("T_NoSuchKey_%1$s", {}), "T_NoSuchKey_%1$s");
}

// Wraps messages in the form the mailbox model and the LOAD_MAIL reply expect: an array under
// "messages".
net::ServerObject mailbox(std::initializer_list<net::ServerObject> messages) {
    net::ServerArray a;
    for (const auto& m : messages) a.addObject(m);
    net::ServerObject o;
    o.putArray("messages", std::move(a));
    return o;
}

TEST(MailModelTest, LoginLoadDeleteAndPush) {
    MailModel model;
    int updates = 0;
    model.on(AppEvent::MODEL_UPDATED, [&](di::Event&) { ++updates; });

    net::ServerObject login;
    // The count is absent here, which is different from a count of zero: without the field the
    // model stays uninitialized.
    model.loginInit(login);
    EXPECT_FALSE(model.initialized);  // no mail count: no mail button
    login.putInt("newMessages", 2);
    model.loginInit(login);
    EXPECT_TRUE(model.initialized);
    EXPECT_TRUE(model.newMessages);
    EXPECT_EQ(updates, 0);  // the login raises no update: no banner
    // The login carries only the count. The list stays null until a mailbox is loaded.
    EXPECT_FALSE(model.messagesList);

    model.initFromObject(mailbox({wire(1, 120, "{}"), wire(2, 130, "{}"), wire(3, 10, "x")}));
    // Loading the mailbox counts as having seen the mail, so the flag set at login is cleared.
    EXPECT_FALSE(model.newMessages);
    ASSERT_EQ(model.messagesList->length(), 3);
    model.deleteMessageById(2);
    // An id that is not in the list is ignored and removes nothing.
    model.deleteMessageById(99);
    ASSERT_EQ(model.messagesList->length(), 2);
    // The gap closes and the order is kept: after removing 2 from 1, 2, 3, index 1 holds message
    // 3. The cast throws if the list holds anything but a MailMessage.
    EXPECT_EQ(std::any_cast<MailMessage>(model.messagesList->getItemAt(1)).messageId, 3);
    // The load and the two deletions together raise two updates.
    EXPECT_EQ(updates, 2);

    // Unlike the login, a push during play does raise an update.
    model.onMailNotif();
    EXPECT_TRUE(model.newMessages);
    EXPECT_EQ(updates, 3);
}

// Replaces the two places where the controller reaches outside: commands to the server are kept in
// a list, and no window is built unless a test asks for one.
class RecordingMailController : public MailController {
public:
    std::vector<std::pair<std::string, net::ServerObject>> sent;
    bool windows = false;

protected:
    void sendZone(const std::string& c, const net::ServerObject& p) override { sent.emplace_back(c, p); }
    std::shared_ptr<MailWindow> makeMailWindow() override {
        // With a null window a test can check commands and the model without drawing anything.
        return windows ? MailController::makeMailWindow() : nullptr;
    }
};

// Wires a controller by hand to its own bus, mailbox and player. The game controller comes from
// the kit and is not created here, so what is registered on it has to be removed after each test.
class MailControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        model = std::make_shared<MailModel>();
        app = std::make_shared<AppModel>("King", "");
        app->localPlayer = std::make_shared<ShortPlayer>();
        app->localPlayer->money = 1000;
        ctl = std::make_shared<RecordingMailController>();
        // The dependencies are set before postConstruct, standing in for the container that would
        // otherwise supply them.
        ctl->dispatcher = bus;
        ctl->gameController = kit().game;
        ctl->mailModel = model;
        ctl->appModel = app;
        ctl->postConstruct();
        // The tests refer to these ids: 1 and 2 are gifts, 3 is an open invitation and 4 is an
        // accepted one.
        model->initFromObject(mailbox({wire(1, 130, R"({"giftId":1})"), wire(2, 130, R"({"giftId":2})"),
                                       wire(3, 120, "{}"), wire(4, 121, "{}")}));
    }
    void TearDown() override {
        // These listeners sit on the kit's game controller, which outlives this fixture. Left in
        // place, they would carry over into later tests.
        kit().game->removeServerListener("LOAD_MAIL");
        kit().game->removeServerListener("CLAIM_GIFT_ITEM");
        kit().clearScreen();
    }
    // Plays the row's button: the answer travels inside the event, and the flag is of use only for
    // invitations.
    void raise(const char* type, int msgId, bool accepted = false) {
        AppEvent e(type, MailAnswer{msgId, accepted});
        bus->dispatchEvent(e);
    }
    // Plays the server by calling the listener registered for the command. If there is none the
    // check fails and leaves this helper, but the calling test carries on.
    void reply(const std::string& command, const net::ServerObject& params) {
        const auto* l = kit().game->serverListener(command);
        ASSERT_TRUE(l);
        l->callback(params);
    }
    std::shared_ptr<di::EventBus> bus = std::make_shared<di::EventBus>();
    std::shared_ptr<MailModel> model;
    std::shared_ptr<AppModel> app;
    std::shared_ptr<RecordingMailController> ctl;
};

// Two claims may be under way at once. Each reply must be credited, and none more than once.
TEST_F(MailControllerTest, EveryClaimReplyReachesTheCoinsShown) {
    raise(AppEvent::CLAIM_GIFT_ITEM, 1);
    raise(AppEvent::CLAIM_GIFT_ITEM, 2);  // before the first reply
    ASSERT_EQ(ctl->sent.size(), 2u);
    EXPECT_EQ(ctl->sent[1].first, "CLAIM_GIFT_ITEM");
    EXPECT_EQ(ctl->sent[1].second.getInt("messageId"), 2);
    EXPECT_EQ(model->messagesList->length(), 2);  // both rows gone at once

    net::ServerObject r;
    r.putInt("moneyAdded", 300);
    reply("CLAIM_GIFT_ITEM", r);
    r.putInt("moneyAdded", 50);
    reply("CLAIM_GIFT_ITEM", r);
    // 1000 to start with, plus 300 and 50.
    EXPECT_EQ(app->localPlayer->money, 1350);
    // A reply nobody waits for pays nothing.
    reply("CLAIM_GIFT_ITEM", r);
    EXPECT_EQ(app->localPlayer->money, 1350);
}

TEST_F(MailControllerTest, AnswersAreSentAndTheirRowsRemoved) {
    raise(AppEvent::FRIEND_INVITE_RESPONSE, 3, true);
    raise(AppEvent::DELETE_MESSAGE, 4);
    ASSERT_EQ(ctl->sent.size(), 2u);
    EXPECT_EQ(ctl->sent[0].first, "FRIEND_INVITE_RESPONSE");
    EXPECT_TRUE(ctl->sent[0].second.getBool("accepted"));
    EXPECT_EQ(ctl->sent[0].second.getInt("messageId"), 3);
    EXPECT_EQ(ctl->sent[1].first, "DELETE_MESSAGE");
    EXPECT_EQ(ctl->sent[1].second.getInt("messageId"), 4);
    // Rows 3 and 4 are gone although no reply has arrived; the two gifts remain.
    EXPECT_EQ(model->messagesList->length(), 2);
}

// The same event is sent twice and only the guest flag changes between, so the flag alone decides
// whether the invitation goes out.
TEST_F(MailControllerTest, AGuestIsToldAndSendsNoInvitation) {
    auto invited = std::make_shared<ShortPlayer>();
    invited->userDbId = 77;
    app->localPlayer->isGuest = true;
    AppEvent e(AppEvent::SEND_FRIEND_INVITATION, invited);
    bus->dispatchEvent(e);
    EXPECT_TRUE(ctl->sent.empty());
    app->localPlayer->isGuest = false;
    bus->dispatchEvent(e);
    ASSERT_EQ(ctl->sent.size(), 1u);
    EXPECT_EQ(ctl->sent[0].first, "SEND_FRIEND_INVITE");
    // The invited player is named to the server by the database id.
    EXPECT_EQ(ctl->sent[0].second.getInt("userId"), 77);
}

// A sender's picture comes from the network's graph host (the platform setting), only for an id
// of digits; any other id leaves the place empty.
TEST_F(MailControllerTest, ASendersPictureComesFromTheGraphHostForAnIdOfDigitsOnly) {
    tween::ScopedManager clock;
    runtime::Settings::global().set("graphHost", "http://127.0.0.1:9/graph");
    // This test needs real rows, so the real window is built.
    ctl->windows = true;
    // The kit's container may already hold a mailbox model, in which case it is left as it is.
    if (!kit().container->has<MailModel>()) kit().container->addService(model);
    // The request has to come first, because a reply that was not asked for opens no window.
    bus->dispatchEventWith(AppEvent::SHOW_MAIL_REQ);
    reply("LOAD_MAIL",
          mailbox({wire(9, 120, "{}", "Mehmet Kaya", "100002"), wire(10, 121, "{}", "Eve", "../me"),
                   wire(11, 122, "{}", "Guest", std::nullopt)}));
    auto win = ctl->mailWindow();
    ASSERT_TRUE(win);
    // Brings the list up to date so that its row renderers exist before they are read.
    win->list()->validate();
    std::map<std::string, std::string> urls;  // message text -> picture address
    for (const auto& r : win->list()->activeRenderers()) {
        auto* row = dynamic_cast<MailItemRenderer*>(r.get());
        ASSERT_TRUE(row);
        // Keyed by text so the check does not depend on row order. The three senders have
        // different names, so no row overwrites another.
        urls[row->textLabel()->text()] = row->senderPicture()->url();
    }
    runtime::Settings::global().unset("graphHost");
    ASSERT_EQ(urls.size(), 3u);
    // Only the first message has an id made of digits. The second has other characters in its id
    // and the third has no id, so both must end with an empty address.
    for (const auto& [text, url] : urls) {
        if (text.find("Mehmet Kaya") != std::string::npos)
            EXPECT_EQ(url, "http://127.0.0.1:9/graph/100002/picture?width=80&height=80");
        else
            EXPECT_EQ(url, "") << text;
    }
}

TEST_F(MailControllerTest, OnlyAnAskedForLoadOpensTheWindowAndOnlyOne) {
    tween::ScopedManager clock;
    ctl->windows = true;
    if (!kit().container->has<MailModel>()) kit().container->addService(model);
    reply("LOAD_MAIL", mailbox({wire(9, 121, "{}")}));  // not asked for: the model only
    EXPECT_FALSE(ctl->mailWindow());
    // The reply replaces the four messages from SetUp instead of adding to them.
    EXPECT_EQ(model->messagesList->length(), 1);
    bus->dispatchEventWith(AppEvent::SHOW_MAIL_REQ);
    bus->dispatchEventWith(AppEvent::SHOW_MAIL_REQ);
    // Both requests go out, since neither has been answered yet.
    EXPECT_EQ(ctl->sent.size(), 2u);
    reply("LOAD_MAIL", mailbox({wire(9, 121, "{}")}));
    auto first = ctl->mailWindow();
    ASSERT_TRUE(first);
    // The reply to the second request finds a window already open and must not build another.
    reply("LOAD_MAIL", mailbox({wire(9, 121, "{}"), wire(10, 122, "{}")}));
    EXPECT_EQ(ctl->mailWindow(), first);
    // Counted on the game controller as well, so a second window that the mail controller had lost
    // track of would still be noticed.
    EXPECT_EQ(kit().game->windows().size(), 1u);
}

}  // namespace
