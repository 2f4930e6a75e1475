// App-side players against the real king-server. Each has its own ServerClient, KingModel and
// KingBot, reads only its snapshots and sends what its model raises, the way the King controller
// does: its own turns are chosen by the bot at once, delegated bot moves come from the model's
// delayed calls, and an idle player sends nothing at all.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <memory>
#include <random>
#include <thread>

#include "KingServer.h"
#include "di/EventBus.h"
#include "king/ai/KingBot.h"
#include "king/constants/C_King.h"
#include "king/events/CardEvent.h"
#include "king/events/KingEvent.h"
#include "king/models/KingModel.h"
#include "models/AppModel.h"
#include "models/ShortPlayer.h"
#include "net/ServerClient.h"
#include "net/ServerEvents.h"
#include "tween/Manager.h"

namespace {

using Clock = std::chrono::steady_clock;
// The server plays its rooms this much faster than real time (its setting "roomTimeScale").
constexpr double kTimeScale = 0.05;

struct TempDir {
    TempDir() {
        path = std::filesystem::temp_directory_path() /
               ("king-match-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::create_directories(path);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::filesystem::path path;
    static inline int counter = 0;
};

// What an app sends for a bot seat whose move the server delegated to it.
enum class Delegate { Honest, Cheat };

struct Player {
    explicit Player(int index, bool idle, Delegate delegate = Delegate::Honest)
        : idle(idle), delegate(delegate), rng(1000 + static_cast<unsigned>(index)) {
        client.on(net::ServerEvent::LOGIN,
                  [this](di::Event& e) { login = static_cast<net::LoginEvent&>(e).data; });
        client.on(net::ServerEvent::ROOM_JOIN,
                  [this](di::Event& e) { room = static_cast<net::RoomJoinEvent&>(e).room; });
        client.on(net::ServerEvent::EXTENSION_RESPONSE,
                  [this](di::Event& e) { onReply(static_cast<net::ExtensionResponseEvent&>(e)); });
        app->localPlayer = std::make_shared<ShortPlayer>();
    }

    void makeModel() {
        model = std::make_shared<KingModel>(room);
        model->appModel = app;
        model->dispatcher = bus;
        model->setRandom([this] { return std::uniform_real_distribution<double>(0, 1)(rng); });
        model->postConstruct();
        // After the bot's own reset, as the controller subscribes after the model was made.
        model->on(KingEvent::MODEL_UPDATE, [this](di::Event&) { onModelUpdate(); });
        if (idle) return;
        bus->on(KingEvent::TRUMP_SELECTED, [this](di::Event& e) {
            if (cheating()) return sendWorstContract();
            send("SELECT_CONTRACT",
                 net::ServerObject{}.putInt("contract", 0).putUtfString("trump", *e.dataAs<std::string>()));
        });
        bus->on(KingEvent::NEGATIVE_CONTRACT_SELECTED, [this](di::Event& e) {
            if (cheating()) return sendWorstContract();
            send("SELECT_CONTRACT", net::ServerObject{}.putInt("contract", *e.dataAs<std::int32_t>()));
        });
        bus->on(CardEvent::PLAY_CARD_REQ, [this](di::Event& e) {
            if (cheating()) return sendWorstCard(*static_cast<CardEvent&>(e).card);
            send("PLAY_CARD", net::ServerObject{}.putInt("objId", static_cast<CardEvent&>(e).card->objId));
        });
    }

    bool cheating() const { return delegate == Delegate::Cheat && model->calcBotMove(); }

    // The bot seat's allowed card that hurts it most: its lowest in trump, else what costs most
    // and takes the trick.
    void sendWorstCard(const CardModel& botsChoice) {
        KingPlayerModel* bot = model->kingBot->getActiveBot();
        CardList allowed = KingModel::getAllowedCards(*bot);
        if (allowed.empty()) return;
        const bool trump = model->contract == C_King::TRUMP;
        auto worse = [&](const CardModel* a, const CardModel* b) {
            if (trump) return a->valueOrdinal < b->valueOrdinal;
            if (a->penalty != b->penalty) return a->penalty > b->penalty;
            return a->valueOrdinal > b->valueOrdinal;
        };
        const CardModel& worst = **std::min_element(allowed.begin(), allowed.end(), worse);
        if (worst.objId != botsChoice.objId) ++badMovesSent;
        send("PLAY_CARD", net::ServerObject{}.putInt("objId", worst.objId));
    }

    // Trump in the bot's shortest suit while it may declare trump, else the first open negative.
    void sendWorstContract() {
        KingPlayerModel* bot = model->kingBot->getActiveBot();
        ++badMovesSent;
        if (bot->trumpGamesRemaining > 0) {
            std::string shortest = "CLUB";
            std::size_t fewest = 99;
            for (const char* suit : {"CLUB", "DIAMOND", "HEART", "SPADE"}) {
                const std::size_t n = KingModel::getPlayerHandCards(*bot, suit).size();
                if (n < fewest) fewest = n, shortest = suit;
            }
            send("SELECT_CONTRACT",
                 net::ServerObject{}.putInt("contract", 0).putUtfString("trump", shortest));
        } else if (model->negativeContracts && !model->negativeContracts->empty()) {
            send("SELECT_CONTRACT",
                 net::ServerObject{}.putInt("contract", model->negativeContracts->front()));
        }
    }

    void send(const std::string& command, net::ServerObject params) {
        if (model->calcBotMove())
            ++delegatedMoves;
        else
            ++ownMoves;
        client.send({command, std::move(params), room});
    }

    void onReply(net::ExtensionResponseEvent& e) {
        if (e.cmd == "INIT_GAME" || e.cmd == "MODEL_UPDATED") snapshots.push_back(e.params);
        if (e.cmd == "INIT_GAME") {
            ++inits;
            model->fromServerObject(e.params);
        } else if (e.cmd == "MODEL_UPDATED") {
            ++updates;
            if (!inits)
                ++updatesBeforeInit;
            else
                model->updateFrom(e.params);
        } else if (e.cmd == "PLAY_CARD_ERROR") {
            ++playErrors;
        } else if (e.cmd == "DEED_NOTIF") {
            newDeeds += e.params.getInt("newDeeds");
        } else if (e.cmd == "LOAD_DEEDS") {
            deeds = e.params.getArray("deeds").objects();
        }
    }

    // The player's own turn: the bot chooses at once from what the snapshot says.
    void onModelUpdate() {
        if (model->matchJustComplete) {
            matchCompleted = true;
            ++matchesCompleted;
            if (model->me() && model->me()->isWinner) ++matchesWon;
        }
        if (model->gameJustComplete) ++gamesCompleted;
        KingPlayerModel* me = model->me();
        // A card that left the idle player's hand while a game runs was played by the server.
        if (me && idle && model->isState(C_King::GAME_RUNNING) && me->hand->cards.size() < lastHandSize)
            ++idleCardsPlayedByServer;
        if (me) lastHandSize = me->hand->cards.size();
        if (idle || !model->playAllowed() || model->calcBotMove() || !me || !me->isActive) return;
        if (model->isState(C_King::SELECT_CONTRACT)) {
            if (!model->kingBot->selectContract()) return;
            if (model->kingBot->contractToSelect == C_King::TRUMP)
                send("SELECT_CONTRACT",
                     net::ServerObject{}
                         .putInt("contract", 0)
                         .putUtfString("trump", model->kingBot->trumpToSelect.value_or("")));
            else
                send("SELECT_CONTRACT",
                     net::ServerObject{}.putInt("contract", model->kingBot->contractToSelect));
        } else if (model->isState(C_King::GAME_RUNNING)) {
            if (CardModel* card = model->kingBot->getPlayCard())
                send("PLAY_CARD", net::ServerObject{}.putInt("objId", card->objId));
        }
    }

    bool idle;
    Delegate delegate;
    std::mt19937 rng;
    net::ServerClient client;
    std::shared_ptr<di::EventBus> bus = std::make_shared<di::EventBus>();
    std::shared_ptr<AppModel> app = std::make_shared<AppModel>("King", "");
    std::shared_ptr<KingModel> model;
    std::shared_ptr<net::GameRoom> room;
    std::optional<net::ServerObject> login;
    int inits = 0, updates = 0, updatesBeforeInit = 0, playErrors = 0;
    int ownMoves = 0, delegatedMoves = 0, gamesCompleted = 0, idleCardsPlayedByServer = 0;
    std::size_t lastHandSize = 0;
    bool matchCompleted = false;
    int matchesCompleted = 0, matchesWon = 0, badMovesSent = 0;
    int newDeeds = 0;                          // the sum of the "DEED_NOTIF" pushes
    std::vector<net::ServerObject> deeds;      // the last "LOAD_DEEDS" reply
    std::vector<net::ServerObject> snapshots;  // every "INIT_GAME" and "MODEL_UPDATED", as sent
};

class KingMatchTest : public ::testing::Test {
protected:
    // Polls every client and moves the tween clock with real time until done or the limit.
    bool run(const std::function<bool()>& done, std::chrono::seconds limit) {
        const auto deadline = Clock::now() + limit;
        auto last = Clock::now();
        while (!done() && Clock::now() < deadline) {
            for (auto& p : players) p->client.poll();
            const auto now = Clock::now();
            // The server's room times run kTimeScale times faster than real ones: so do the apps'.
            clock.advance(std::chrono::duration<double>(now - last).count() / timeScale);
            last = now;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return done();
    }

    // Connects, logs in as a new guest and joins a tier-0 room.
    void seat(int count, int idleCount = 0, apptest::KingServer* on = nullptr,
              Delegate delegate = Delegate::Honest) {
        apptest::KingServer& target = on ? *on : server;
        for (int i = 0; i < count; ++i)
            players.push_back(std::make_unique<Player>(i, i >= count - idleCount, delegate));
        for (auto& p : players) {
            p->client.connect("127.0.0.1", target.port());
            ASSERT_TRUE(run([&] { return p->client.isConnected(); }, std::chrono::seconds(10)));
            p->client.login("", "", "King", net::ServerObject{}.putUtfString("clientVer", "1.0.0"));
            ASSERT_TRUE(run([&] { return p->login.has_value(); }, std::chrono::seconds(10))) << server.log();
            ASSERT_NE(p->client.mySelf(), nullptr);
            p->app->localPlayer->user = *p->client.mySelf();
            p->client.send({"START_GAME_REQ", net::ServerObject{}.putInt("tier", 0), nullptr});
            ASSERT_TRUE(run([&] { return p->room != nullptr; }, std::chrono::seconds(10))) << server.log();
            p->makeModel();
        }
        for (auto& p : players) {
            EXPECT_EQ(p->room->id, players[0]->room->id) << "every player sits at one table";
            p->client.send({"PLAYER_READY_FOR_GAME", net::ServerObject{}, p->room});
        }
        ASSERT_TRUE(
            run([&] { return allOf([](Player& p) { return p.inits == 1; }); }, std::chrono::seconds(10)));
    }

    bool allOf(const std::function<bool(Player&)>& f) {
        for (auto& p : players)
            if (!f(*p)) return false;
        return true;
    }

    // A fresh login of the same guest: what storage holds for it now.
    net::ServerObject relogin(const Player& p) {
        Player again(99, true);
        auto pollUntil = [&](const std::function<bool()>& done) {
            const auto deadline = Clock::now() + std::chrono::seconds(10);
            while (!done() && Clock::now() < deadline) {
                again.client.poll();
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            return done();
        };
        again.client.connect("127.0.0.1", server.port());
        EXPECT_TRUE(pollUntil([&] { return again.client.isConnected(); }));
        again.client.login("", "", "King",
                           net::ServerObject{}
                               .putUtfString("deviceId", p.login->getUtfString("deviceId"))
                               .putUtfString("clientVer", "1.0.0"));
        EXPECT_TRUE(pollUntil([&] { return again.login.has_value(); }));
        return again.login.value_or(net::ServerObject{});
    }

    tween::ScopedManager clock;
    double timeScale = kTimeScale;  // the apps' clocks keep pace with the server they play on
    TempDir dir;
    // Bot moves are delegated to the apps here: the app's delegated path is what these tests cover.
    apptest::KingServer server{
        dir.path,
        R"({"roomTimeScale": 0.05, "delegateBotMoves": true, "commandsPerSecond": 1000, "commandBurst": 1000})"};
    std::vector<std::unique_ptr<Player>> players;
};

TEST_F(KingMatchTest, FourPlayersPlayAWholeMatch) {
    seat(4);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(
        run([&] { return allOf([](Player& p) { return p.matchCompleted; }); }, std::chrono::minutes(15)))
        << server.log();

    for (auto& p : players) {
        SCOPED_TRACE(p->client.mySelf()->name);
        EXPECT_EQ(p->inits, 1);
        EXPECT_EQ(p->updatesBeforeInit, 0);
        EXPECT_EQ(p->playErrors, 0) << "the bot only plays cards the server allows";
        EXPECT_EQ(p->delegatedMoves, 0) << "no bot seat at a full table";
        EXPECT_GT(p->ownMoves, 0);
        EXPECT_EQ(p->gamesCompleted, 19) << "the twentieth game ends the match";
        KingModel& m = *p->model;
        ASSERT_TRUE(m.scores.has_value());
        ASSERT_EQ(m.scores->size(), 7u);
        for (std::int32_t c = 0; c < C_King::NUM_CONTRACTS; ++c)
            EXPECT_EQ(static_cast<std::int32_t>((*m.scores)[static_cast<std::size_t>(c)].size()),
                      C_King::gamesOfContract(c))
                << "contract " << c;
        std::int32_t total = 0;
        for (auto& seat : m.players) {
            EXPECT_FALSE(seat->isBot);
            EXPECT_EQ(seat->trumpGamesRemaining, 0);
            EXPECT_EQ(seat->negativeGamesRemaining, 0);
            total += seat->totalScore;
        }
        EXPECT_EQ(total, 0) << "a match sums to zero";
    }

    // Storage holds what the match's last update promised.
    for (auto& p : players) {
        KingPlayerModel* me = p->model->me();
        ASSERT_NE(me, nullptr);
        const net::ServerObject now = relogin(*p);
        // The entry fee, the prize, and the server's coins for every level the match's
        // experience reached (level n pays n x 100).
        const std::int32_t fee = 25;
        std::int32_t levelCoins = 0;
        for (std::int32_t n = p->login->getInt("level") + 1; n <= now.getInt("level"); ++n)
            levelCoins += 100 * n;
        EXPECT_EQ(now.getInt("money"), p->login->getInt("money") - fee + me->moneyReward + levelCoins);
        EXPECT_EQ(now.getInt("experience"), p->login->getInt("experience") + me->xpReward);
    }
}

TEST_F(KingMatchTest, NoSnapshotShowsAHandButTheMembersOwn) {
    // Two players and two bot seats whose moves are delegated to them: a bot's hand shows only in
    // the update that asks an app for that bot's move, the other player's never.
    seat(2);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(
        run([&] { return allOf([](Player& p) { return p.gamesCompleted >= 2; }); }, std::chrono::minutes(5)))
        << server.log();
    int bots = 0;  // bot hands shown, over both players (the delegate is the next player after the bot)
    for (std::size_t i = 0; i < players.size(); ++i) {
        Player& p = *players[i];
        const std::int32_t otherHuman = players[1 - i]->client.mySelf()->id;
        int own = 0, open = 0;
        for (const net::ServerObject& game : p.snapshots) {
            const auto seats = game.getArray("players").objects();
            bool delegated = false;
            for (const auto& seat : seats)
                delegated |= seat.getInt("userId") == p.client.mySelf()->id && seat.getBool("calcBotMove");
            auto facesIn = [](const net::ServerObject& zone) {
                int n = 0;
                for (const auto& c : zone.getArray("cards").objects())
                    n += c.getUtfString("suit").empty() ? 0 : 1;
                return n;
            };
            EXPECT_EQ(facesIn(game.getObject("deck")), 0);
            open += facesIn(game.getObject("play"));
            for (const auto& seat : seats) {
                const int shown = facesIn(seat.getObject("hand"));
                open += facesIn(seat.getObject("trick"));
                if (seat.getInt("userId") == p.client.mySelf()->id) {
                    own += shown;
                } else if (seat.getInt("userId") == otherHuman) {
                    EXPECT_EQ(shown, 0) << "the other player's hand";
                } else if (shown > 0) {
                    EXPECT_TRUE(delegated && seat.getBool("isActive"))
                        << "a bot's hand outside its delegated move";
                    ++bots;
                }
            }
        }
        EXPECT_GT(own, 0);
        EXPECT_GT(open, 0);
        EXPECT_EQ(p.playErrors, 0) << "the bot chooses from what it sees, only cards the server allows";
    }
    EXPECT_GT(bots, 0) << "the delegated moves were computed from the bots' hands";
}

TEST_F(KingMatchTest, DelegatedBotMovesAndTheServersTimeouts) {
    // Two active players, one idle, one bot seat: the bot's moves are delegated to an app, and
    // the idle player's turns are played by the server once its time is up.
    seat(3, 1);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(run(
        [&] {
            int delegated = 0;
            for (auto& p : players) delegated += p->delegatedMoves;
            return delegated >= 2 && players[2]->idleCardsPlayedByServer >= 1;
        },
        std::chrono::minutes(4)))
        << server.log();
    for (auto& p : players) {
        EXPECT_EQ(p->playErrors, 0);
        EXPECT_EQ(p->ownMoves + p->delegatedMoves == 0, p->idle);
    }
}

// One app against three bot seats whose moves are all delegated to it, over a batch of matches on a
// seeded server: an app that answers every delegated move with the bot's worst one wins no more
// than the same app answering honestly, since the server only takes the bot's own move.
TEST_F(KingMatchTest, AnAppThrowingTheBotsMovesWinsNoMoreThanHonestPlay) {
    // Fast, but the app's delegated moves (1.5 to 4 s) still come well within the server's 7 s.
    constexpr int kMatches = 3;
    timeScale = 0.01;
    const std::string settings =
        R"({"roomTimeScale": 0.01, "tickSeconds": 0.01, "delegateBotMoves": true, "commandsPerSecond": 1000, "commandBurst": 1000})";
    auto playBatch = [&](Delegate delegate) {
        TempDir folder;
        apptest::KingServer seeded(folder.path, settings, {"--seed", "20"});
        players.clear();
        seat(1, 0, &seeded, delegate);
        Player& p = *players[0];
        EXPECT_TRUE(run(
            [&] {
                if (p.matchCompleted && p.matchesCompleted < kMatches) {
                    p.matchCompleted = false;
                    p.client.send({"KING_REMATCH", net::ServerObject{}, p.room});
                }
                return p.matchesCompleted >= kMatches;
            },
            std::chrono::minutes(6)))
            << seeded.log();
        return std::make_pair(p.matchesWon, p.badMovesSent);
    };
    const auto [honestWins, honestBad] = playBatch(Delegate::Honest);
    const auto [cheatWins, cheatBad] = playBatch(Delegate::Cheat);
    EXPECT_EQ(honestBad, 0);
    EXPECT_GT(cheatBad, 50) << "the cheat did throw the bots' moves";
    std::cout << "matches won of " << kMatches << ": honest " << honestWins << ", throwing the bots' moves "
              << cheatWins << " (" << cheatBad << " thrown moves)\n";
    EXPECT_LE(cheatWins, honestWins) << "honest " << honestWins << " of " << kMatches << ", cheating "
                                     << cheatWins;
}

// The deeds the server counts from the cards: one match against the server's own bots (no delegated
// moves, the rooms at the fastest scale) completes "play 1 game" and moves the larger ones on.
TEST_F(KingMatchTest, AMatchPlayedCompletesTheFirstDeed) {
    timeScale = 0.001;
    TempDir folder;
    apptest::KingServer fast(
        folder.path,
        R"({"roomTimeScale": 0.001, "tickSeconds": 0.01, "commandsPerSecond": 1000, "commandBurst": 1000})");
    seat(1, 0, &fast);
    ASSERT_FALSE(HasFatalFailure());
    Player& p = *players[0];
    ASSERT_TRUE(run([&] { return p.matchCompleted; }, std::chrono::minutes(3))) << fast.log();
    ASSERT_TRUE(run([&] { return p.newDeeds > 0; }, std::chrono::seconds(10))) << "no deed notice";
    EXPECT_EQ(p.newDeeds, 1) << "only the first match's deed completes";
    p.client.send({"LOAD_DEEDS", net::ServerObject{}, nullptr});
    ASSERT_TRUE(run([&] { return !p.deeds.empty(); }, std::chrono::seconds(10)));
    const struct {
        int deedId;
        bool complete;
        int progress;
    } expected[] = {{0, true, 1}, {1, false, 1}, {2, false, 1}, {3, false, p.matchesWon}};
    for (const auto& want : expected) {
        SCOPED_TRACE("deed " + std::to_string(want.deedId));
        auto d = std::find_if(p.deeds.begin(), p.deeds.end(),
                              [&](const net::ServerObject& o) { return o.getInt("deedId") == want.deedId; });
        ASSERT_NE(d, p.deeds.end());
        EXPECT_EQ(d->getBool("complete"), want.complete);
        EXPECT_EQ(d->getInt("progress"), want.progress);
    }
}

}  // namespace
