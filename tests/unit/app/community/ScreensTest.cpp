// The mail window with every kind of message and the deeds window with every state of a row,
// drawn from the packaged assets in each language and saved as PNGs under the build folder for
// people to look at.
#include <gtest/gtest.h>

#include <filesystem>

#include "ComponentKit.h"
#include "components/BaseButton.h"
#include "components/DeedItemRenderer.h"
#include "components/DeedsWindow.h"
#include "components/MailItemRenderer.h"
#include "components/MailWindow.h"
#include "controllers/LocaleController.h"
#include "models/Deed.h"
#include "models/KingDeedModel.h"
#include "models/MailModel.h"
#include "net/ServerObject.h"
#include "tween/Manager.h"
#include "ui/Label.h"

namespace {

using comptest::kit;

// Builds one mail entry in the form the server sends it. A null fbName leaves the field out
// instead of storing an empty text, which gives the messages without a named sender. The data
// argument is JSON carried as plain text, and the sender's number is 40 + id, so message 5 comes
// from sender 45.
net::ServerObject message(int id, int type, const std::string& data, const char* fbName) {
    net::ServerObject o;
    o.putInt("messageId", id);
    o.putInt("type", type);
    o.putInt("timeSent", 1'700'000'000);
    if (fbName) o.putUtfString("fbName", fbName);
    o.putInt("senderId", 40 + id);
    o.putUtfString("data", data);
    return o;
}

// The model is made and registered as a service on the first call only. The container is shared by
// the whole program, so the static keeps later calls from adding the service a second time.
std::shared_ptr<MailModel> mailModel() {
    static auto model = [] {
        auto m = std::make_shared<MailModel>();
        kit().container->addService(m);
        return m;
    }();
    return model;
}

// Runs 90 steps of 1/60 s, that is 1.5 s. The tween clock and the stage's frame event are separate
// sources of time, so both are moved in each step.
void settle(tween::ScopedManager& clock) {
    for (int i = 0; i < 90; ++i) {
        clock.advance(1.0 / 60);
        kit().stage().advanceFrame(1.0 / 60);
    }
}

// The old picture is removed first, so the size check cannot pass on a file from an earlier run.
// The lower bound of 10,000 bytes turns down a picture with almost nothing in it.
void save(const std::string& name) {
    const auto path = std::filesystem::path(KING_TEST_OUTPUT_DIR) / name;
    std::filesystem::remove(path);
    ASSERT_TRUE(kit().window->renderToPng(path.string()));
    EXPECT_GT(std::filesystem::file_size(path), 10000u);
}

// Indexed with the same number that setLocale gets, so the order matters: 0 names the "tr"
// pictures and 2 the "ar" ones.
const char* kLanguages[] = {"tr", "en", "ar"};

TEST(CommunityScreens, TheMailWindowWithEveryKindOfMessage) {
    net::ServerArray box;
    // This message names a translation and hands it a typed parameter. The adjacent raw strings
    // are joined into one JSON text.
    box.addObject(message(1, 10,
                          R"({"translateId":"T_FriendInviteAccept","translateParams":[{"type":"timestamp",)"
                          R"("value":1767225600}]})",
                          nullptr));
    box.addObject(message(2, 120, "{}", "Ayse Yilmaz"));
    box.addObject(message(3, 121, "{}", nullptr));
    box.addObject(message(4, 122, "{}", "John Smith"));
    box.addObject(message(5, 130, R"({"giftId":7})", "Layla Haddad"));
    net::ServerObject reply;
    // The array is moved into the reply, so box must not be used after this.
    reply.putArray("messages", std::move(box));
    auto model = mailModel();
    model->initFromObject(reply);
    for (int lang = 0; lang < 3; ++lang) {
        // Each language gets its own clock, so no tween of the previous window runs on into the
        // next picture. It is declared before the window and so outlives this local pointer to it.
        tween::ScopedManager clock;
        kit().locale->setLocale(lang);
        auto w = std::make_shared<MailWindow>();
        ASSERT_TRUE(kit().game->displayWindow(w));
        settle(clock);
        ASSERT_TRUE(w->list());
        save(std::string("mail-window-") + kLanguages[lang] + ".png");
        EXPECT_GE(w->list()->rendererCount(), 3) << "rows are made when the list is drawn";
        // The rest of the box: the rejection notice and the gift.
        w->list()->scrollToDisplayIndex(4, 0);
        // Index 4 is the last of the five messages. Frames have to pass before the next picture,
        // because rows are made only when the list is drawn at its new position.
        settle(clock);
        save(std::string("mail-window-") + kLanguages[lang] + "-end.png");
        kit().clearScreen();
    }
    // The locale belongs to the shared kit, so it is put back to index 1 for the tests that
    // follow.
    kit().locale->setLocale(1);
}

TEST(CommunityScreens, TheDeedsWindowWithEveryStateOfARow) {
    // The container outlives this test, so the model is added only if nothing is registered under
    // its name yet.
    if (!kit().container->has("deedModel"))
        kit().container->addService(std::make_shared<KingDeedModel>(), "deedModel");
    auto deeds = std::make_shared<ui::ListCollection>();
    // The columns are id, progress, goal, complete and claimed. In order the rows are a claimed
    // deed, one part of the way, one complete but unclaimed, one with large numbers to fit in, and
    // one not begun.
    const std::tuple<int, int, int, bool, bool> rows[] = {{0, 1, 1, true, true},
                                                          {3, 7, 10, false, false},
                                                          {8, 1, 1, true, false},
                                                          {13, 40000, 125000, false, false},
                                                          {18, 0, 1, false, false}};
    for (auto [id, progress, goal, complete, claimed] : rows) {
        auto d = std::make_shared<Deed>();
        d->deedId = id;
        d->progress = progress;
        d->goal = goal;
        d->complete = complete;
        d->rewardClaimed = claimed;
        // Gives each row a different reward: deed 0 has 500 and deed 18 has 9500.
        d->gift = 500 * (id + 1);
        deeds->addItem(d);
    }
    for (int lang = 0; lang < 3; ++lang) {
        tween::ScopedManager clock;
        kit().locale->setLocale(lang);
        auto w = std::make_shared<DeedsWindow>(deeds);
        ASSERT_TRUE(kit().game->displayWindow(w));
        settle(clock);
        save(std::string("deeds-window-") + kLanguages[lang] + ".png");
        EXPECT_GE(w->list()->rendererCount(), 3) << "rows are made when the list is drawn";
        kit().clearScreen();
    }
    kit().locale->setLocale(1);
}

}  // namespace
