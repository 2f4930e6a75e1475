// The three mini-game screens played from the server's replies on a headless stage: the scratch
// card's probes and win, the slot reels' stops, the wheel's flick and landing, replays in the
// same screen, and replies that do not fit their screen.
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "MiniGameKit.h"
#include "components/AlertWindow.h"
#include "components/BaseButton.h"
#include "components/MiniGameConfirmWin.h"
#include "constants/C_CommType.h"
#include "controllers/AssetsController.h"
#include "controllers/LayoutController.h"
#include "controllers/LocaleController.h"
#include "display/Image.h"
#include "display/Stage.h"
#include "display/Window.h"
#include "events/AppEvent.h"
#include "minigames/LuckyWheel.h"
#include "minigames/Reel.h"
#include "minigames/ScratchCard.h"
#include "minigames/ScratchGameView.h"
#include "minigames/SlotGameView.h"
#include "minigames/SlotSpinButton.h"
#include "minigames/SlotsSymbol.h"
#include "minigames/WheelGameView.h"
#include "models/AppModel.h"
#include "ui/Label.h"

namespace navtest {
namespace {

// Plays the mini-games with the test speaking for the server: a reply built by the kit opens a
// screen, a later reply for the same game restarts it, and time passes through frames. The tests
// act by touches, by direct calls such as open and press, or by dispatching the buttons' events,
// and then compare cards, reels, wheel angle, shown buttons and coins. In a game that is played
// through, the price goes when the reply arrives and the winnings are added when the win is shown,
// which MONEY_GAINED announces. The last test builds its own apps, as it needs other screens and
// languages.
class MiniGames : public NavTest {
protected:
    // ASSERT in SetUp keeps the test body from running without a connection. The price is set to
    // the one the kit's replies carry, and the coins are set after the login, whose reply makes
    // the player, so that sums start from 10 000.
    void SetUp() override {
        ASSERT_TRUE(app().connected());
        app().assetsLoaded();
        app().login(apptest::fullLoginReply());
        app().model->MINIGAME_PRICE = kPrice;
        player().money = 10'000;
        app().bus->on(AppEvent::MONEY_GAINED, [this](di::Event&) { ++moneyGained; });
    }
    ShortPlayer& player() { return *app().model->localPlayer; }
    display::Stage& stage() { return app().screenWindow->stage(); }

    // Frames of 1/60 s: the stage's frame (reels, wheel, shakes) and the app's clocks.
    void frames(double seconds) { navtest::frames(app(), seconds); }
    // For the first game of a screen: it picks the class for the reply and runs frames until the
    // screen has children, giving up after 600 frames. Null means that no screen of type V came.
    template <class V>
    std::shared_ptr<V> play(const std::string& reply, const net::ServerObject& params) {
        return navtest::play<V>(app(), reply, params);
    }
    // Only sends the reply and runs no frames; a screen that is already open takes it as its next
    // game.
    void replay(const std::string& reply, const net::ServerObject& params) {
        apptest::reply(*app().server, reply, params);
    }
    // A missing label reads as "(none)", so the comparison fails with a readable text instead of a
    // null dereference.
    std::string labelText(display::Sprite& in, const std::string& name) {
        auto label = std::dynamic_pointer_cast<ui::Label>(in.getChildByName(name));
        return label ? label->text() : "(none)";
    }
    // The screen's buttons of that name, oldest first.
    static std::vector<std::shared_ptr<display::DisplayObject>> named(BaseView& v, const std::string& name) {
        std::vector<std::shared_ptr<display::DisplayObject>> found;
        // A replay adds buttons under names already used, so one lookup by name is not enough and
        // the matches are collected in child order.
        for (const auto& child : v.children())
            if (child->name() == name) found.push_back(child);
        return found;
    }
    // The lobby button stands for the pair. It must be touchable as well as visible, and a button
    // not made yet counts as not shown.
    bool buttonsShown(BaseView& view) {
        auto lobby = view.getChildByName("lobbyBut");
        return lobby && lobby->visible() && lobby->touchable();
    }
    // A touch moved through `points` (stage coordinates), then lifted.
    void stroke(const std::vector<display::Point>& points) {
        // The points must not be empty. The first one is sent twice, as BEGAN and as a MOVED
        // without distance, and no frame runs between the reports.
        auto& touch = stage().touchProcessor();
        touch.inject(display::TouchPhase::BEGAN, points.front().x, points.front().y);
        for (const auto& p : points) touch.inject(display::TouchPhase::MOVED, p.x, p.y);
        touch.inject(display::TouchPhase::ENDED, points.back().x, points.back().y);
    }
    // Counts events, not coins, so a win announced twice is noticed.
    int moneyGained = 0;
};

TEST_F(MiniGames, TheKingControllerOpensEachGamesScreen) {
    KingScreens screens;
    EXPECT_TRUE(screens.miniGameViewClass(C_CommType::SCRATCH_GAME_RESP).is<ScratchGameView>());
    EXPECT_TRUE(screens.miniGameViewClass(C_CommType::SLOT_GAME_RESP).is<SlotGameView>());
    EXPECT_TRUE(screens.miniGameViewClass(C_CommType::WHEEL_GAME_RESP).is<WheelGameView>());
    EXPECT_FALSE(screens.miniGameViewClass(C_CommType::GET_GIFT_REQ));
}

// Follows probesLeft and isOpen move by move. Clearing the last point and opening are two steps:
// the count reaches 0 on one move and the card opens on the one after, even if that one is nowhere
// near a point.
TEST_F(MiniGames, AScratchCardOpensOnTheMoveAfterTheOneThatClearsItsFourPoints) {
    auto view = play<ScratchGameView>(C_CommType::SCRATCH_GAME_RESP,
                                      scratchReply({0, 1, 2, 3, 4, 5, 6, 7, 0}, {}, 0));
    ASSERT_TRUE(view);
    ASSERT_EQ(view->cards().size(), 9u);
    frames(3.5);
    auto& card = *view->cards()[4];
    const float u = card.symbol()->texture()->width();
    struct Move {
        float x, y;
        std::size_t probesLeft;
        bool open;
    };
    // Each near move takes one point, from 4 down to 1. The centre lies 0.2 off the last point
    // both ways, sqrt(0.04 + 0.04) = 0.28, so the count stays at 1 there.
    const Move moves[] = {
        {0.05f, 0.05f, 4, false},  // nowhere near a point
        {0.3f, 0.3f, 3, false},   {0.7f, 0.31f, 2, false},
        {0.32f, 0.7f, 1, false},  {0.5f, 0.5f, 1, false},  // 0.28 from the last point: not close enough
        {0.7f, 0.7f, 0, false},                            // the last point goes, the card is not open yet
        {0.05f, 0.05f, 0, true},                           // the next move opens it
    };
    int opens = 0;
    card.on(ScratchCard::OPEN, [&opens](di::Event&) { ++opens; });
    for (const Move& m : moves) {
        card.scratch({m.x * u, m.y * u});
        EXPECT_EQ(card.probesLeft(), m.probesLeft) << m.x << "," << m.y;
        EXPECT_EQ(card.isOpen(), m.open) << m.x << "," << m.y;
    }
    EXPECT_EQ(opens, 1);
    EXPECT_EQ(view->cardsOpened(), 1);

    // A finger stroke on another card, by touches on the stage: through its four points, then on.
    auto& other = *view->cards()[0];
    std::vector<display::Point> path;
    // The fourth corner clears the last point, so the centre is needed as one more move to open
    // the card.
    for (auto [px, py] : {std::pair{0.3f, 0.3f}, {0.7f, 0.3f}, {0.7f, 0.7f}, {0.3f, 0.7f}, {0.5f, 0.5f}})
        path.push_back(other.localToGlobal({px * u, py * u}));
    stroke(path);
    EXPECT_TRUE(other.isOpen());
    EXPECT_EQ(view->cardsOpened(), 2);
    EXPECT_EQ(moneyGained, 0);
}

TEST_F(MiniGames, TheScratchWinComesOnceWithTheLastWinningCardAndAReplayKeepsThePayTable) {
    const std::int32_t before = player().money;
    // Cards 0, 4 and 8 hide symbol 3, and prize 3 is 500, the reward.
    auto view = play<ScratchGameView>(C_CommType::SCRATCH_GAME_RESP,
                                      scratchReply({3, 1, 2, 0, 3, 5, 6, 7, 3}, {0, 4, 8}, 500));
    ASSERT_TRUE(view);
    EXPECT_EQ(player().money, before - kPrice) << "the price goes when the reply arrives";
    // The pay table lists the last prize at the top.
    auto panel = std::dynamic_pointer_cast<display::Sprite>(view->getChildByName("payTablePanel"));
    ASSERT_TRUE(panel);
    // Label i shows prize 7 - i: label 0 the 5000 at index 7, label 7 the 100 at index 0.
    EXPECT_EQ(labelText(*panel, "prize0"), "5000");
    EXPECT_EQ(labelText(*panel, "prize7"), "100");
    frames(3.5);

    // Two of the three winning cards must change nothing; the third pays at once, without a frame:
    // 10 000 - 100 + 500 = 10 400.
    view->cards()[0]->open();
    view->cards()[4]->open();
    EXPECT_EQ(moneyGained, 0);
    EXPECT_EQ(player().money, before - kPrice);
    view->cards()[8]->open();
    EXPECT_EQ(moneyGained, 1);
    EXPECT_EQ(player().money, before - kPrice + 500);
    EXPECT_FALSE(buttonsShown(*view));

    // Three cards are open already, so the count must end at 9 and not 12, and the win must not
    // come again.
    view->openAll();
    EXPECT_EQ(view->cardsOpened(), 9) << "\"Open all\" opens only the cards still covered";
    EXPECT_EQ(moneyGained, 1);
    frames(12);
    for (int winning : {0, 4, 8}) EXPECT_FLOAT_EQ(view->cards()[winning]->symbol()->scaleX(), 1.4f);
    EXPECT_FLOAT_EQ(view->cards()[1]->symbol()->scaleX(), 1.0f);
    EXPECT_TRUE(buttonsShown(*view));

    // The reply brings other prizes, 1 to 8, to show that the table is not rebuilt, while the
    // cards are covered again with new symbols.
    replay(C_CommType::SCRATCH_GAME_RESP,
           scratchReply({7, 6, 5, 4, 3, 2, 1, 0, 7}, {}, 0, {1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(app().game->overlayView(), view) << "a replay plays in the same screen";
    ASSERT_EQ(view->cards().size(), 9u);
    EXPECT_EQ(view->cards()[0]->symbolId(), 7);
    EXPECT_FALSE(view->cards()[0]->isOpen());
    EXPECT_EQ(view->cardsOpened(), 0);
    EXPECT_EQ(labelText(*panel, "prize0"), "5000") << "the first game's prizes stay shown";
    frames(3.5);
    view->openAll();
    EXPECT_EQ(moneyGained, 1) << "no winning card, no win";
    EXPECT_EQ(player().money, before - 2 * kPrice + 500);
}

TEST_F(MiniGames, SlotReelsStopInTurnOnTheServersSymbolsAndAReplaySpinsOnceMore) {
    const std::int32_t before = player().money;
    auto view = play<SlotGameView>(C_CommType::SLOT_GAME_RESP, slotReply({2, 7, 4}, 0));
    ASSERT_TRUE(view);
    auto table = std::dynamic_pointer_cast<display::Sprite>(view->getChildByName("payTable"));
    ASSERT_TRUE(table);
    EXPECT_EQ(labelText(*table, "prize0"), "10000");
    EXPECT_EQ(labelText(*table, "prize9"), "50");

    auto& button = *view->spinButton();
    // width and height include the button's scale, while localToGlobal takes unscaled coordinates,
    // so the scale is divided out: a width of 100 at scale 0.5 gives the middle at 100, half of
    // 200.
    const auto centre =
        button.localToGlobal({button.width() / 2 / button.scaleX(), button.height() / 2 / button.scaleY()});
    stage().touchProcessor().tap(centre.x, centre.y);
    EXPECT_FALSE(button.armed());
    frames(1);
    button.press();  // a second press in the same game does nothing
    std::vector<int> stops;
    double lastStop = 0, t = 1;
    for (const auto& reel : view->reels())
        reel->on(Reel::STOP, [&stops, &lastStop, &t, r = reel.get(), view](di::Event&) {
            // The handler ignores the event and finds its reel by comparing pointers; the order of
            // the pushes is the order of the stops.
            for (int i = 0; i < 3; ++i)
                if (view->reels()[static_cast<std::size_t>(i)].get() == r) stops.push_back(i);
            lastStop = t;
        });
    while (stops.size() < 3 && t < 12) {
        frames(1.0 / 60);
        t += 1.0 / 60;
    }
    ASSERT_EQ(stops, (std::vector<int>{0, 1, 2}));
    const std::vector<int> symbols{2, 7, 4};
    for (int i = 0; i < 3; ++i) {
        const auto& reel = *view->reels()[static_cast<std::size_t>(i)];
        ASSERT_TRUE(reel.getFinalSymbol());
        EXPECT_EQ(reel.getFinalSymbol()->symbolId(), symbols[static_cast<std::size_t>(i)]);
        EXPECT_FLOAT_EQ(reel.getFinalSymbol()->y(), static_cast<float>(reel.cellHeight()))
            << "the middle row";
    }
    // Without a win the buttons come 1.5 s after the last stop: not yet at 1.4 s, shown at 1.6 s.
    frames(1.4);
    EXPECT_FALSE(buttonsShown(*view));
    frames(0.2);
    EXPECT_TRUE(buttonsShown(*view));
    EXPECT_EQ(moneyGained, 0);
    EXPECT_FALSE(view->logoGlow()->visible());

    // The open screen takes the reply and arms the button again. Coins afterwards: 10 000 - 2 x
    // 100 + 1000 = 10 800.
    replay(C_CommType::SLOT_GAME_RESP, slotReply({5, 5, 5}, 1000));
    EXPECT_TRUE(button.armed());
    button.press();
    frames(8);
    for (const auto& reel : view->reels()) EXPECT_EQ(reel->getFinalSymbol()->symbolId(), 5);
    EXPECT_EQ(moneyGained, 1);
    EXPECT_EQ(player().money, before - 2 * kPrice + 1000);
    frames(3);
    EXPECT_FALSE(view->logoGlow()->visible()) << "the glow swings and ends hidden";
}

// A win lights the logo: 1.2 s after the last reel stops the glow is seen at full strength, it
// swings twelve times (0.3 s each) and is gone at the end; the screen's drawing shows it.
TEST_F(MiniGames, ASlotWinShowsTheLogoGlowWhileItSwings) {
    auto view = play<SlotGameView>(C_CommType::SLOT_GAME_RESP, slotReply({5, 5, 5}, 1000));
    ASSERT_TRUE(view);
    int stopped = 0;
    for (const auto& reel : view->reels()) reel->on(Reel::STOP, [&stopped](di::Event&) { ++stopped; });
    view->spinButton()->press();
    for (double t = 0; stopped < 3 && t < 12; t += 1.0 / 60) frames(1.0 / 60);
    ASSERT_EQ(stopped, 3);
    const auto& glow = *view->logoGlow();
    // Counted from the last stop, the checks lie at 1.1, 1.5, 1.75 and 5.1 s. The first pass ends
    // at 1.5 s with the glow full, the second is almost back at 1.75 s, and the twelfth ends at
    // 1.2 + 12 x 0.3 = 4.8 s.
    frames(1.1);
    EXPECT_FALSE(glow.visible()) << "not before its delay";
    frames(0.4);
    EXPECT_TRUE(glow.visible());
    EXPECT_GT(glow.alpha(), 0.9f);
    frames(0.25);
    EXPECT_LT(glow.alpha(), 0.5f) << "it swings back";
    frames(3.35);
    EXPECT_FALSE(glow.visible()) << "gone after twelve passes";
    EXPECT_EQ(moneyGained, 1);
}

TEST_F(MiniGames, ASlotMachineLeftMidSpinIsNotTouchedByItsStopCall) {
    // A weak pointer, so that the test does not keep the screen alive when the game lets go of it;
    // a shared one would hide a delayed call that reaches a destroyed screen.
    std::weak_ptr<SlotGameView> weak =
        play<SlotGameView>(C_CommType::SLOT_GAME_RESP, slotReply({1, 2, 3}, 0));
    ASSERT_FALSE(weak.expired());
    weak.lock()->spinButton()->press();
    frames(1.5);
    app().bus->dispatchEventWith(AppEvent::GOTO_LOBBY_REQ);
    EXPECT_EQ(app().game->overlayView(), nullptr);
    // Past the moment the stop would begin and every reel would be told its symbol.
    frames(5);
    EXPECT_EQ(moneyGained, 0);
}

TEST_F(MiniGames, ALostConnectionMidGameLeavesForTheLobbyWithTheCoinsAsTheServerStoredThem) {
    const std::int32_t before = player().money;
    auto view = play<SlotGameView>(C_CommType::SLOT_GAME_RESP, slotReply({4, 4, 4}, 400));
    ASSERT_TRUE(view);
    view->spinButton()->press();
    // The price is paid and the win of 400 is already in the reply, but the reels still turn when
    // the connection goes.
    frames(2);
    app().peer.drop();
    ASSERT_TRUE(app().pumpUntil([&] { return !app().server->isConnected(); }));
    frames(6);
    EXPECT_EQ(app().game->overlayView(), nullptr) << "the lobby, not the game";
    EXPECT_NE(app().window("connectionLostAlert"), nullptr);
    // The win was never shown: it waits for the next login's figures, not credited here.
    EXPECT_EQ(moneyGained, 0);
    EXPECT_EQ(player().money, before - kPrice);
}

TEST_F(MiniGames, WheelFlickStrengthGivesTheExtraTurnsAndTheLandingEndsOnTheFinalAngle) {
    struct Flick {
        double speed;
        int turns;
    };
    // The speed's sign matters: -0.2 gives no turn at all, 0.2 gives three. The other rows bracket
    // the steps, which lie above 0.03, 0.05 and 0.1.
    for (const Flick& f : {Flick{0.03, 0}, {-0.2, 0}, {0.05, 1}, {0.08, 2}, {0.1, 2}, {0.15, 3}, {0.2, 3}})
        EXPECT_EQ(LuckyWheel::extraTurns(f.speed), f.turns) << f.speed;

    // u runs through the spread of landing places for sector 0. The bounds are three full turns
    // less half a sector of 15 degrees, give or take 6 degrees: 18.8496 - 0.1309 = 18.7187, and
    // 0.1047 to each side.
    for (double u : {0.0, 0.5, 0.9999}) {
        const double final = LuckyWheel::finalAngleFor(0.3, 2, 0, u);
        EXPECT_GE(final, 18.6139);
        EXPECT_LE(final, 18.8234);
        // Brings the sector's middle to degrees within one turn. It may lie on either side of 0,
        // so 354 to 360 and 0 to 6 both pass; half a sector is 7.5 degrees, so the stop stays 1.5
        // clear of the border.
        const double middle = std::fmod((LuckyWheel::SECTOR_ANGLE * 0.5 + final) * 180 / LuckyWheel::PI, 360);
        EXPECT_TRUE(middle >= 354 || middle <= 6) << middle;
    }
    // A step that would pass the end lands on it: no negative number under the fractional power.
    EXPECT_DOUBLE_EQ(LuckyWheel::spinStep(18.65, 18.7, 5.0), 18.7);
    EXPECT_DOUBLE_EQ(LuckyWheel::spinStep(18.71, 18.7, 0.1), 18.7);
    // An ordinary step moves forward, but by less than 0.1 of the 17.7 that are left.
    const double next = LuckyWheel::spinStep(1.0, 18.7, 0.1);
    EXPECT_GT(next, 1.0);
    EXPECT_LT(next, 1.1);
}

TEST_F(MiniGames, AWheelFlickedByTouchLandsOnTheFinalSectorAndAReplayKeepsTheFirstSectors) {
    const std::int32_t before = player().money;
    auto view = play<WheelGameView>(C_CommType::WHEEL_GAME_RESP, wheelReply(7, 2500));
    ASSERT_TRUE(view);
    frames(1);
    auto& wheel = *view->wheel();
    auto sectorTexture = [&wheel](int i) {
        auto pic = std::dynamic_pointer_cast<display::Image>(
            wheel.rotatingPart()->getChildByName("sector" + std::to_string(i)));
        return pic ? pic->texture() : nullptr;
    };
    // Sector 0 carries symbol 1 in kSectors, worth 50, so it has a prize; sector 2 carries symbol
    // 0, worth 0.
    EXPECT_EQ(sectorTexture(0), app().assets->getTexture("wheel_symbol_1"));
    EXPECT_EQ(wheel.rotatingPart()->getChildByName("prize2"), nullptr)
        << "a symbol without reward shows no prize";
    EXPECT_NE(wheel.rotatingPart()->getChildByName("prize0"), nullptr);

    // A clockwise flick around the bottom middle, its last report sweeping about 0.1 rad.
    const double cx = app().layout->relX(50), cy = app().layout->relY(100),
                 radius = app().layout->relHeight(40);
    // A point on a circle around the wheel's middle. Stage y grows downwards, so these negative
    // angles lie above the middle: -1 is left of the top at (-0.54, -0.84) radii, -2 right of it
    // at (0.42, -0.91).
    auto at = [&](double angle) {
        return display::Point{static_cast<float>(cx - radius * std::cos(angle)),
                              static_cast<float>(cy + radius * std::sin(angle))};
    };
    // Left to right over the top: clockwise, the touch's angle falling.
    std::vector<display::Point> path;
    // Eleven points, 0.1 rad apart. The 1e-9 keeps the last one in when the repeated subtraction
    // ends slightly below -2.
    for (double a = -1.0; a >= -2.0 - 1e-9; a -= 0.1) path.push_back(at(a));
    stroke(path);
    // finalAngle stays 0 when a flick is too weak, so it tells a spin from a coast back.
    ASSERT_NE(wheel.finalAngle(), 0) << "a flick of 0.1 rad per report spins";
    for (int i = 0; i < 60 * 40 && wheel.updating(); ++i) frames(1.0 / 60);
    ASSERT_FALSE(wheel.updating());
    EXPECT_NEAR(wheel.wheelRotation(), wheel.finalAngle(), 0.001);
    // The middle of sector 7 is 7.5 sectors from the start of sector 0; added to the rotation it
    // must come out near a full turn, 0 or 360 degrees.
    const double middle =
        std::fmod((LuckyWheel::SECTOR_ANGLE * 7.5 + wheel.wheelRotation()) * 180 / LuckyWheel::PI, 360);
    // The spin ends within STOP_ANGLE short of its final angle.
    const double slack = LuckyWheel::STOP_ANGLE * 180 / LuckyWheel::PI;
    EXPECT_TRUE(middle >= 354 - slack || middle <= 6) << middle;
    EXPECT_EQ(moneyGained, 1);
    // 10 000 - 100 + 2500 = 12 400, credited by the landing itself and not with the buttons, which
    // come about 3 s later.
    EXPECT_EQ(player().money, before - kPrice + 2500);
    frames(2.9);
    EXPECT_FALSE(buttonsShown(*view));
    frames(0.2);
    EXPECT_TRUE(buttonsShown(*view));

    // Other sectors in the reply: the first game's stay, and the wheel lands on sector 2 of them.
    std::vector<std::int32_t> other(24, 6);
    replay(C_CommType::WHEEL_GAME_RESP, wheelReply(2, 0, other));
    // The wheel turns back to 0 first and takes touches only after that, so the second stroke has
    // to wait.
    frames(2.1);
    EXPECT_TRUE(wheel.rotatingPart()->touchable());
    EXPECT_NEAR(wheel.wheelRotation(), 0, 1e-6);
    EXPECT_EQ(sectorTexture(0), app().assets->getTexture("wheel_symbol_1"));
    stroke(path);
    for (int i = 0; i < 60 * 40 && wheel.updating(); ++i) frames(1.0 / 60);
    const double landed =
        std::fmod((LuckyWheel::SECTOR_ANGLE * 2.5 + wheel.wheelRotation()) * 180 / LuckyWheel::PI, 360);
    EXPECT_TRUE(landed >= 354 - slack || landed <= 6) << landed;
    EXPECT_EQ(moneyGained, 1) << "a reward of 0 credits nothing";
    frames(1.6);
    EXPECT_TRUE(buttonsShown(*view)) << "without a win the buttons come after 1.5 s";

    app().bus->dispatchEventWith(AppEvent::GOTO_LOBBY_REQ);
    EXPECT_EQ(app().game->overlayView(), nullptr) << "\"Lobby\" closes the screen";
}

TEST_F(MiniGames, ATooSlowFlickCoastsBackAndTheWheelTakesTouchesAgain) {
    auto view = play<WheelGameView>(C_CommType::WHEEL_GAME_RESP, wheelReply(0, 0));
    ASSERT_TRUE(view);
    auto& wheel = *view->wheel();
    // The move stays on the spot and the slow speed is set by hand: 0.03 gives no extra turn and
    // starts no spin.
    wheel.touchBegan({100, 100});
    wheel.touchMoved({100, 100});
    wheel.setAngularSpeed(0.03);
    wheel.touchEnded();
    EXPECT_EQ(wheel.finalAngle(), 0);
    EXPECT_FALSE(wheel.rotatingPart()->touchable());
    frames(2.1);
    EXPECT_TRUE(wheel.rotatingPart()->touchable());
    EXPECT_NEAR(wheel.wheelRotation(), 0, 1e-6);
    EXPECT_FALSE(wheel.updating());
    EXPECT_EQ(moneyGained, 0);
}

TEST_F(MiniGames, EveryGameOfAScreenEndsWithItsOwnLobbyAndReplayPairAndOnlyThatOneIsShown) {
    // playToTheEnd brings one game to the moment its buttons are shown; it gets a BaseView and
    // casts without a check, since each case pairs it with the reply that opens that type.
    struct Case {
        const char* what;
        std::string reply;
        net::ServerObject params;
        std::function<void(BaseView&)> playToTheEnd;
    };
    const std::vector<Case> cases{
        {"scratch card", C_CommType::SCRATCH_GAME_RESP, scratchReply({3, 1, 2, 0, 3, 5, 6, 7, 3}, {}, 0),
         [this](BaseView& v) {
             frames(3.5);
             static_cast<ScratchGameView&>(v).openAll();
             frames(1);
         }},
        {"slot machine", C_CommType::SLOT_GAME_RESP, slotReply({2, 7, 4}, 0),
         [this](BaseView& v) {
             static_cast<SlotGameView&>(v).spinButton()->press();
             frames(8);
         }},
        {"lucky wheel", C_CommType::WHEEL_GAME_RESP, wheelReply(3, 0),
         [this](BaseView& v) {
             frames(2.1);  // a replay's wheel turns back first
             auto& wheel = *static_cast<WheelGameView&>(v).wheel();
             wheel.touchBegan({100, 300});
             wheel.setAngularSpeed(0.2);
             wheel.touchEnded();
             for (int i = 0; i < 60 * 40 && wheel.updating(); ++i) frames(1.0 / 60);
             frames(1.6);
         }},
    };
    auto shown = [](const std::shared_ptr<display::DisplayObject>& b) {
        return b->visible() && b->touchable();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto view = play<BaseView>(c.reply, c.params);
        ASSERT_TRUE(view);
        // Three games: the view holds 1, 2 and then 3 buttons of each name, and only the last is
        // shown.
        for (int game = 1; game <= 3; ++game) {
            SCOPED_TRACE(game);
            c.playToTheEnd(*view);
            // Each game adds its pair; the pairs of earlier games stay, hidden.
            for (const char* name : {"lobbyBut", "replayBut"}) {
                const auto buttons = named(*view, name);
                ASSERT_EQ(buttons.size(), static_cast<std::size_t>(game)) << name;
                for (std::size_t i = 0; i + 1 < buttons.size(); ++i)
                    EXPECT_FALSE(shown(buttons[i])) << name << i;
                EXPECT_TRUE(shown(buttons.back())) << name;
            }
            auto replayBut = std::dynamic_pointer_cast<BaseButton>(named(*view, "replayBut").back());
            ASSERT_TRUE(replayBut);
            replayBut->dispatchEventWith(display::Event::TRIGGERED);
            frames(0.3);
            EXPECT_FALSE(shown(replayBut)) << "\"Replay\" hides the pair";
            EXPECT_FALSE(shown(named(*view, "lobbyBut").back())) << "\"Replay\" hides the pair";
            // A paid replay: the player confirms the price, the reply comes.
            MiniGameConfirmWin* confirm = nullptr;
            for (const auto& w : app().game->windows())
                if (auto* found = dynamic_cast<MiniGameConfirmWin*>(w.get())) confirm = found;
            ASSERT_NE(confirm, nullptr);
            confirm->okButton()->dispatchEventWith(display::Event::TRIGGERED);
            frames(0.5);
            // The test answers for the server: OK only asks, and the next game starts with this
            // reply. After the third game a fourth is started and left unplayed.
            replay(c.reply, c.params);
            ASSERT_EQ(app().game->overlayView(), view);
        }
        app().bus->dispatchEventWith(AppEvent::GOTO_LOBBY_REQ);
        frames(0.5);
    }
}

// A replay the player cannot pay for ends the game (the coin shop is asked for), rather than
// leaving the screen with its buttons hidden.
TEST_F(MiniGames, AReplayThePlayerCannotPayForClosesTheScreenAndAsksForCoins) {
    int insufficient = 0;
    app().bus->on(AppEvent::INSUFFICIENT_FUNDS, [&](di::Event&) { ++insufficient; });
    auto view = play<SlotGameView>(C_CommType::SLOT_GAME_RESP, slotReply({2, 7, 4}, 0));
    ASSERT_TRUE(view);
    view->spinButton()->press();
    frames(8);
    ASSERT_TRUE(buttonsShown(*view));
    // One coin short of the price. The button's handler must notice it, so no confirm window and
    // no reply are waited for.
    player().money = kPrice - 1;
    const auto replays = named(*view, "replayBut");
    ASSERT_FALSE(replays.empty());
    replays.back()->dispatchEventWith(display::Event::TRIGGERED);
    frames(1);
    EXPECT_EQ(insufficient, 1);
    EXPECT_EQ(app().game->overlayView(), nullptr);
}

// A paid replay the server refuses (its coins differ from the app's) ends the game with the
// server's alert; an error while no replay is asked leaves an open game alone.
TEST_F(MiniGames, AReplayTheServerRefusesClosesTheScreenWithTheServersAlert) {
    auto view = play<SlotGameView>(C_CommType::SLOT_GAME_RESP, slotReply({2, 7, 4}, 0));
    ASSERT_TRUE(view);
    // Sends the server's error and lets a second pass. The same message comes twice: before a
    // replay is asked for, when the game stays, and after, when it ends.
    auto refuse = [this] {
        apptest::reply(*app().server, C_CommType::ERROR,
                       net::ServerObject{}.putUtfString("error", "T_InsufficientFunds"));
        frames(1);
    };
    refuse();
    EXPECT_EQ(app().game->overlayView(), view) << "no replay was asked";
    view->spinButton()->press();
    frames(8);
    const auto replays = named(*view, "replayBut");
    ASSERT_FALSE(replays.empty());
    replays.back()->dispatchEventWith(display::Event::TRIGGERED);
    frames(0.3);
    MiniGameConfirmWin* confirm = nullptr;
    for (const auto& w : app().game->windows())
        if (auto* found = dynamic_cast<MiniGameConfirmWin*>(w.get())) confirm = found;
    ASSERT_NE(confirm, nullptr);
    confirm->okButton()->dispatchEventWith(display::Event::TRIGGERED);
    frames(0.5);
    ASSERT_EQ(app().game->overlayView(), view);
    refuse();
    EXPECT_EQ(app().game->overlayView(), nullptr);
    bool alerted = false;
    for (const auto& w : app().game->windows()) alerted |= dynamic_cast<AlertWindow*>(w.get()) != nullptr;
    EXPECT_TRUE(alerted);
}

TEST_F(MiniGames, AReplyThatDoesNotFitItsScreenShowsTheErrorAndGoesBackToTheLobby) {
    struct Case {
        const char* what;
        std::string reply;
        net::ServerObject params;
    };
    // The rules being broken: nine scratch symbols from 0 to 7, winning indexes from 0 to 8, eight
    // prizes, no win without winning cards; three slot symbols from 0 to 9 and ten prizes; 24
    // sectors, a final sector from 0 to 23 and a reward for each sector's symbol.
    const std::vector<Case> cases{
        {"8 scratch symbols", C_CommType::SCRATCH_GAME_RESP, scratchReply({0, 1, 2, 3, 4, 5, 6, 7}, {}, 0)},
        {"a scratch symbol without picture", C_CommType::SCRATCH_GAME_RESP,
         scratchReply({0, 1, 2, 3, 4, 5, 6, 7, 8}, {}, 0)},
        {"a winning index 9", C_CommType::SCRATCH_GAME_RESP,
         scratchReply({0, 0, 0, 1, 2, 3, 4, 5, 6}, {0, 1, 9}, 100)},
        {"7 scratch prizes", C_CommType::SCRATCH_GAME_RESP,
         scratchReply({0, 0, 0, 1, 2, 3, 4, 5, 6}, {0, 1, 2}, 100, {1, 2, 3, 4, 5, 6, 7})},
        {"a scratch win without winning cards", C_CommType::SCRATCH_GAME_RESP,
         scratchReply({0, 1, 2, 3, 4, 5, 6, 7, 0}, {}, 300)},
        {"2 slot symbols", C_CommType::SLOT_GAME_RESP, slotReply({1, 1}, 100)},
        {"a slot symbol 10", C_CommType::SLOT_GAME_RESP, slotReply({1, 10, 1}, 0)},
        {"9 slot prizes", C_CommType::SLOT_GAME_RESP, slotReply({1, 2, 3}, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9})},
        {"23 wheel sectors", C_CommType::WHEEL_GAME_RESP,
         wheelReply(0, 0, std::vector<std::int32_t>(kSectors.begin(), kSectors.end() - 1))},
        {"final sector 24", C_CommType::WHEEL_GAME_RESP, wheelReply(24, 0)},
        {"final sector -1", C_CommType::WHEEL_GAME_RESP, wheelReply(-1, 0)},
        {"a sector symbol without reward", C_CommType::WHEEL_GAME_RESP,
         wheelReply(0, 0, kSectors, {0, 50, 100, 250, 500, 1000, 2500})},
        {"no arrays at all", C_CommType::WHEEL_GAME_RESP, common(0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::int32_t before = player().money;
        const std::int32_t reward = c.params.getInt("moneyReward");
        // Done by hand instead of through play, which would wait up to 600 frames for a screen
        // that does not come.
        app().game->miniGameClass = KingScreens().miniGameViewClass(c.reply);
        apptest::reply(*app().server, c.reply, c.params);
        frames(1);
        EXPECT_EQ(app().game->overlayView(), nullptr);
        AlertWindow* alert = nullptr;
        for (const auto& w : app().game->windows())
            if (auto* a = dynamic_cast<AlertWindow*>(w.get())) alert = a;
        ASSERT_NE(alert, nullptr);
        ASSERT_TRUE(alert->textLabel());
        EXPECT_EQ(alert->textLabel()->text(), app().game->locale->getTranslation("T_Error"));
        alert->close();
        frames(1);
        // What the server stored stands: the price is gone and any winnings are there.
        EXPECT_EQ(player().money, before - kPrice + reward);
    }
    EXPECT_EQ(moneyGained, 4) << "the four replies with winnings";
}

// On a 16:9 screen and on a 19.5:9 phone, in each language: the wheel stays off its title's plaque
// and the spin button's word is the player's language, on the button's top.
TEST(MiniGameLayout, TheWheelLeavesItsTitleClearAndTheSpinWordSitsOnItsButtonAtEveryShape) {
    struct Case {
        Screen screen;
        int language;
    };
    // Three of the six possible pairs: each language once, and both shapes.
    for (const Case& c : {Case{{1280, 720, ""}, 0}, Case{{1560, 720, ""}, 1}, Case{{1560, 720, ""}, 2}}) {
        SCOPED_TRACE(std::to_string(c.screen.width) + "x" + std::to_string(c.screen.height) + " " +
                     LocaleController::LOCALES[static_cast<std::size_t>(c.language)]);
        // Kept to the program's end, as every app of the kit: its services hold each other.
        auto* app = new NavApp(true, c.screen);
        ASSERT_TRUE(app->connected());
        app->assetsLoaded();
        app->login(apptest::fullLoginReply());
        // Set before a screen is built and before the expected word is read, so both use the same
        // language.
        app->container->get<LocaleController>()->setLocale(c.language);
        const std::string spinWord = app->container->get<LocaleController>()->getTranslation("T_SlotSpin");

        auto wheelView = navtest::play<WheelGameView>(*app, C_CommType::WHEEL_GAME_RESP, wheelReply(0, 0));
        ASSERT_TRUE(wheelView);
        navtest::frames(*app, 1.5);
        auto logo = std::dynamic_pointer_cast<display::Sprite>(wheelView->getChildByName("luckyWheelLogo"));
        ASSERT_TRUE(logo);
        const display::Rectangle plaque = logo->getChildByName("title")->getBounds(wheelView.get());
        // The wheel is a disc about the bottom middle of the screen.
        auto& wheel = *wheelView->wheel();
        const float cx = wheel.x(), cy = wheel.y();
        const float reach =
            wheel.rotatingPart()->getChildByName("wheelBack")->getBounds(wheelView.get()).width / 2;
        // Clamping the centre into the plaque gives the plaque's nearest point. With the centre
        // below it and between its sides, that is straight up at the lower edge; a centre inside
        // gives distance 0 and fails.
        const float nearX = std::clamp(cx, plaque.x, plaque.x + plaque.width);
        const float nearY = std::clamp(cy, plaque.y, plaque.y + plaque.height);
        EXPECT_GT(std::hypot(nearX - cx, nearY - cy), reach) << "the wheel covers the title";
        app->bus->dispatchEventWith(AppEvent::GOTO_LOBBY_REQ);

        auto slot = navtest::play<SlotGameView>(*app, C_CommType::SLOT_GAME_RESP, slotReply({1, 2, 3}, 0));
        ASSERT_TRUE(slot);
        navtest::frames(*app, 0.5);
        auto& button = *slot->spinButton();
        ASSERT_TRUE(button.word());
        EXPECT_EQ(button.word()->text(), spinWord);
        const display::Rectangle top = button.getChildByName("spinButTopNormal")->getBounds(&button);
        const display::Rectangle word = button.word()->getBounds(&button);
        // Two opposite corners are enough, as both boxes are upright rectangles in the button's
        // space.
        EXPECT_TRUE(top.contains(word.x, word.y) && top.contains(word.x + word.width, word.y + word.height))
            << "the word off the button's top";
        EXPECT_LE(button.word()->textWidth(), button.word()->boxWidth() + 1);
        app->bus->dispatchEventWith(AppEvent::GOTO_LOBBY_REQ);
    }
}

}  // namespace
}  // namespace navtest
