// Pictures of the rankings window, of the tournament window in each phase and of the mail and
// deeds windows, on a 16:9 and a 19.5:9 screen in the three languages, over the lobby.
#include <gtest/gtest.h>

#include <string>

#include "LobbyKit.h"
#include "components/DeedsWindow.h"
#include "components/DynamicList.h"
#include "components/MailWindow.h"
#include "components/RankingWindow.h"
#include "components/TournamentWin.h"
#include "controllers/LocaleController.h"
#include "models/AppModel.h"
#include "models/Countdown.h"
#include "models/Deed.h"
#include "models/KingDeedModel.h"
#include "models/MailModel.h"
#include "models/RankItem.h"
#include "models/TournamentModel.h"
#include "tween/Manager.h"
#include "ui/List.h"

namespace {

using lobbytest::Kit;
using lobbytest::kit;

// The locale text only names files and tests, while localeIndex is what setLocale() receives, so
// the two have to be kept in step by hand.
struct Shot {
    const char* locale;
    int localeIndex;
    int width, height;
};

class CommunityShots : public ::testing::TestWithParam<Shot> {
protected:
    // The window, language and size all go into the name, so no run overwrites another's picture:
    // "mail" in Turkish at 1280 by 720 gives mail_tr_1280x720.png.
    std::string path(const char* what) const {
        const Shot& c = GetParam();
        return std::string(KING_TEST_OUTPUT_DIR) + "/" + what + "_" + c.locale + "_" +
               std::to_string(c.width) + "x" + std::to_string(c.height) + ".png";
    }
    // Kits are cached by size, so the languages tested at one size share a kit, along with
    // whatever reset() leaves in it.
    Kit& k() {
        Kit& kt = kit(GetParam().width, GetParam().height);
        return kt;
    }
    // Simulated time is run after opening, so the picture shows the settled window, and again
    // after closing, so the next window does not share the screen with this one.
    void show(const std::shared_ptr<BaseWindow>& win, const char* what) {
        Kit& kt = k();
        kt.game->displayWindow(win);
        lobbytest::run(clock, kt, 1.5);
        ASSERT_TRUE(kt.window->renderToPng(path(what)));
        expectBannerOnScreen(*win, what);
        win->close();
        lobbytest::run(clock, kt, 1);
    }
    // A window's banner reaches over its top edge, but never past the screen's.
    static void expectBannerOnScreen(display::DisplayObject& win, const char* what) {
        display::DisplayObject* banner = win.findByName("bannerHeader");
        // Stops here when there is no banner, since the next line dereferences it.
        ASSERT_NE(banner, nullptr) << what;
        EXPECT_GE(banner->getBounds(nullptr).y, 0.0f)
            << what << ": the banner is cut by the screen's top edge";
    }
    // The tweens' time, moved on only by run(), so the pictures do not depend on how fast the
    // machine is.
    tween::ScopedManager clock;
};

TEST_P(CommunityShots, RankingsAndTheTournamentInEachPhase) {
    Kit& kt = k();
    kt.reset();
    // Has to follow reset(), which puts the kit back to English.
    kt.locale->setLocale(GetParam().localeIndex);

    auto rankings = std::make_shared<RankingWindow>("money");
    std::vector<RankItem> rows;
    const char* names[] = {"Ayşe Y.", "John S.", "Guest1042", "محمد ع.", "Mehmet K.", "Guest77"};
    for (int i = 0; i < 6; ++i) {
        RankItem r;
        r.rankType = "money";
        r.rank = i + 1;
        r.name = names[i];
        // Whole-number division gives falling amounts of different lengths: 9876543 for rank 1,
        // 4938271 for rank 2 and 1646090 for rank 6.
        r.money = 9876543 / (i + 1);
        rows.push_back(r);
    }
    // Opened by hand and not through show(), because the rows and the player's own position are
    // supplied once the window is on display.
    kt.game->displayWindow(rankings);
    rankings->setProviderAndType(ui::ListCollection::of(rows));
    RankItem own = rows[5];
    // A rank far outside the six rows, so the player's own position differs from every listed one.
    own.rank = 2501;
    rankings->setPlayerPosition(own);
    lobbytest::run(clock, kt, 1.5);
    ASSERT_TRUE(kt.window->renderToPng(path("rankings")));
    expectBannerOnScreen(*rankings, "rankings");
    rankings->close();
    lobbytest::run(clock, kt, 1);

    TournamentModel& t = *kt.tournament;
    t.tier = 4;
    t.fee = 1000;
    t.prizePool = 52000;
    t.rankings.clear();
    // Ranks 1 to 4 get the scores 12, 9, 6 and 3.
    for (int i = 0; i < 4; ++i) t.rankings.push_back({i + 1, names[i], 12 - 3 * i});
    for (int phase : {0, 1, 2}) {
        // The model is the kit's own and is changed before each window is made, so every phase
        // gets a new window built from its state.
        t.phase = phase;
        t.signedUp = phase == 1;
        // 3725 seconds are 1 hour, 2 minutes and 5 seconds, so each part of the time left is other
        // than zero.
        t.phaseCountdown->setSecondsRemaining(3725);
        auto win = std::make_shared<TournamentWin>();
        kt.game->displayWindow(win);
        // Sent after the window is displayed, so a listener it has added by then hears the tick
        // before the picture is taken.
        kt.bus().dispatchEventWith("TICK");
        lobbytest::run(clock, kt, 1.5);
        ASSERT_TRUE(kt.window->renderToPng(path(("tournament_phase" + std::to_string(phase)).c_str())));
        win->close();
        lobbytest::run(clock, kt, 1);
    }
}

TEST_P(CommunityShots, TheMailAndDeedsWindows) {
    Kit& kt = k();
    kt.reset();
    kt.locale->setLocale(GetParam().localeIndex);

    // One message of each kind: an administrators' notice, an invitation, its acceptance and its
    // rejection, and a gift.
    const struct {
        int type;
        const char* data;
        // Null leaves the key out of the message altogether.
        const char* fbName;
    } messages[] = {
        {10, R"({"translateId":"T_FriendInviteAccept","translateParams":[{"type":"string","value":"King"}]})",
         nullptr},
        {120, "{}", "Ayşe Yılmaz"},
        {121, "{}", nullptr},
        {122, "{}", "محمد علي"},
        {130, R"({"giftId":7})", "John Smith"}};
    net::ServerArray box;
    int id = 0;
    for (const auto& m : messages) {
        net::ServerObject o;
        // The id is raised here and used again for the sender, so message 1 comes from sender 41
        // and message 5 from sender 45.
        o.putInt("messageId", ++id);
        o.putInt("type", m.type);
        o.putInt("timeSent", 1'767'225'600);
        o.putInt("senderId", 40 + id);
        if (m.fbName) o.putUtfString("fbName", m.fbName);
        o.putUtfString("data", m.data);
        box.addObject(std::move(o));
    }
    net::ServerObject reply;
    reply.putArray("messages", std::move(box));
    kt.mail->initFromObject(reply);
    show(std::make_shared<MailWindow>(), "mail");

    // The kit outlives the test, so an earlier language at this size may already have added the
    // model.
    if (!kt.container->has("deedModel"))
        kt.container->addService(std::make_shared<KingDeedModel>(), "deedModel");
    auto deeds = std::make_shared<ui::ListCollection>();
    // Claimed, in progress, complete and not claimed, a large goal, none yet.
    const struct {
        int id, progress, goal;
        bool complete, claimed;
    } rows[] = {{0, 1, 1, true, true},
                {3, 7, 10, false, false},
                {8, 1, 1, true, false},
                {13, 40000, 125000, false, false},
                {18, 0, 1, false, false}};
    for (const auto& r : rows) {
        // The list shares ownership of its items, so each row needs a Deed of its own.
        auto d = std::make_shared<Deed>();
        d->deedId = r.id;
        d->progress = r.progress;
        d->goal = r.goal;
        d->complete = r.complete;
        d->rewardClaimed = r.claimed;
        // The gift grows with the id: 500 for deed 0 and 9500 for deed 18.
        d->gift = 500 * (r.id + 1);
        deeds->addItem(d);
    }
    show(std::make_shared<DeedsWindow>(deeds), "deeds");
}

INSTANTIATE_TEST_SUITE_P(Screens, CommunityShots,
                         ::testing::Values(Shot{"tr", 0, 1280, 720}, Shot{"en", 1, 1280, 720},
                                           Shot{"ar", 2, 1280, 720}, Shot{"tr", 0, 2340, 1080},
                                           Shot{"en", 1, 2340, 1080}, Shot{"ar", 2, 2340, 1080}),
                         [](const auto& info) {
                             // Gives names such as tr_1280. GoogleTest needs them unique, and the
                             // width is enough to tell the two screens apart.
                             return std::string(info.param.locale) + "_" + std::to_string(info.param.width);
                         });

}  // namespace
