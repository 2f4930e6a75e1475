// Pictures of the rankings window and of the tournament window in each phase, on a 16:9 and a
// 19.5:9 screen in the three languages, over the lobby.
#include <gtest/gtest.h>

#include <string>

#include "LobbyKit.h"
#include "components/DynamicList.h"
#include "components/RankingWindow.h"
#include "components/TournamentWin.h"
#include "controllers/LocaleController.h"
#include "models/AppModel.h"
#include "models/Countdown.h"
#include "models/RankItem.h"
#include "models/TournamentModel.h"
#include "tween/Manager.h"
#include "ui/List.h"

namespace {

using lobbytest::Kit;
using lobbytest::kit;

struct Shot {
    const char* locale;
    int localeIndex;
    int width, height;
};

class CommunityShots : public ::testing::TestWithParam<Shot> {
protected:
    std::string path(const char* what) const {
        const Shot& c = GetParam();
        return std::string(KING_TEST_OUTPUT_DIR) + "/" + what + "_" + c.locale + "_" +
               std::to_string(c.width) + "x" + std::to_string(c.height) + ".png";
    }
    Kit& k() {
        Kit& kt = kit(GetParam().width, GetParam().height);
        return kt;
    }
    void show(const std::shared_ptr<BaseWindow>& win, const char* what) {
        Kit& kt = k();
        kt.game->displayWindow(win);
        lobbytest::run(clock, kt, 1.5);
        ASSERT_TRUE(kt.window->renderToPng(path(what)));
        win->close();
        lobbytest::run(clock, kt, 1);
    }
    tween::ScopedManager clock;
};

TEST_P(CommunityShots, RankingsAndTheTournamentInEachPhase) {
    Kit& kt = k();
    kt.reset();
    kt.locale->setLocale(GetParam().localeIndex);

    auto rankings = std::make_shared<RankingWindow>("money");
    std::vector<RankItem> rows;
    const char* names[] = {"Ayşe Y.", "John S.", "Guest1042", "محمد ع.", "Mehmet K.", "Guest77"};
    for (int i = 0; i < 6; ++i) {
        RankItem r;
        r.rankType = "money";
        r.rank = i + 1;
        r.name = names[i];
        r.money = 9876543 / (i + 1);
        rows.push_back(r);
    }
    kt.game->displayWindow(rankings);
    rankings->setProviderAndType(ui::ListCollection::of(rows));
    RankItem own = rows[5];
    own.rank = 2501;
    rankings->setPlayerPosition(own);
    lobbytest::run(clock, kt, 1.5);
    ASSERT_TRUE(kt.window->renderToPng(path("rankings")));
    rankings->close();
    lobbytest::run(clock, kt, 1);

    TournamentModel& t = *kt.tournament;
    t.tier = 4;
    t.fee = 1000;
    t.prizePool = 52000;
    t.rankings.clear();
    for (int i = 0; i < 4; ++i) t.rankings.push_back({i + 1, names[i], 12 - 3 * i});
    for (int phase : {0, 1, 2}) {
        t.phase = phase;
        t.signedUp = phase == 1;
        t.phaseCountdown->setSecondsRemaining(3725);
        auto win = std::make_shared<TournamentWin>();
        kt.game->displayWindow(win);
        kt.bus().dispatchEventWith("TICK");
        lobbytest::run(clock, kt, 1.5);
        ASSERT_TRUE(kt.window->renderToPng(path(("tournament_phase" + std::to_string(phase)).c_str())));
        win->close();
        lobbytest::run(clock, kt, 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, CommunityShots,
                         ::testing::Values(Shot{"tr", 0, 1280, 720}, Shot{"en", 1, 1280, 720},
                                           Shot{"ar", 2, 1280, 720}, Shot{"tr", 0, 2340, 1080},
                                           Shot{"en", 1, 2340, 1080}, Shot{"ar", 2, 2340, 1080}),
                         [](const auto& info) {
                             return std::string(info.param.locale) + "_" + std::to_string(info.param.width);
                         });

}  // namespace
