// Cards and their zones: the face composed from its parts, flips, the playable tint, the own
// hand's fan and stagger, drag and double tap, the tilted trick and the won-trick flight.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "TableBoard.h"
#include "TableKit.h"
#include "controllers/AssetsController.h"
#include "display/Image.h"
#include "king/components/CardComp.h"
#include "king/events/KingEvent.h"
#include "king/models/CardModel.h"
#include "king/models/CardZoneModel.h"

namespace tabletest {
namespace {

// Builds a working board over a scripted table and checks what the card views do as simulated time
// passes. A test changes `table`, lets update() carry the change into the model, moves the clock
// with advance() and then reads places, parents, tints and sides from the views. Touches run the
// other way: drag() and tap() act on the screen, and the requests they cause collect in `raised`.
// Layouts, flips and flights start after delays, so a check depends on the time spent before it,
// and changing one advance() shifts the later checks of the same test.
constexpr float kPi = std::numbers::pi_v<float>;
// Each seat gets one whole suit, so the suit of a card tells who holds it: spades belong to seat
// 0, the own hand. The order within a string is also the order in the fan, 2S at the left end and
// AS at the right.
const char* kDeal[4] = {"2S 3S 4S 5S 6S 7S 8S 9S 10S JS QS KS AS", "2H 3H 4H 5H 6H 7H 8H 9H 10H JH QH KH AH",
                        "2D 3D 4D 5D 6D 7D 8D 9D 10D JD QD KD AD", "2C 3C 4C 5C 6C 7C 8C 9C 10C JC QC KC AC"};

// The two build helpers reach the same deal by different routes. One starts with all cards in the
// deck and so runs the animated deal; the other has the hands filled before the board exists.
class CardZonesTest : public TableFixture {
protected:
    // Every card in the deck, dealt to the seats by an update.
    void buildWithDeckThenDeal() {
        // The cards have to be in the deck before board.build() runs, so that deal() moves cards
        // the board already knows instead of introducing new ones.
        for (const char* hand : kDeal) table.addAll(hand, table.deckId);
        table.state = "SELECT_CONTRACT";
        init();
        board.build(model, screen(), layout(), false);
        deal();
    }
    // Changes all 52 zones first and sends them in a single update(), which is why the own hand
    // answers with one layout for 13 cards and not with 13 layouts.
    void deal() {
        for (int s = 0; s < 4; ++s) {
            std::istringstream in(kDeal[s]);
            std::string n;
            while (in >> n) table.move(table.idOf(n), table.seats[s].handId);
        }
        update();
    }
    // The own hand already dealt at the first snapshot.
    void buildDealt() {
        for (int s = 0; s < 4; ++s) table.hand(s, kDeal[s]);
        table.seats[0].isActive = true;
        init();
        board.build(model, screen(), layout(), false);
        // The seats announce whose turn it is when their avatars bind; without avatars, an update.
        update();
        // The tests note resting places and measure delays from here, so the opening layout must
        // have come to rest.
        advance(3.0);
    }
    // The model refers to its view weakly, so the result is null when no living view exists or
    // when the view is not a CardComp.
    CardCompPtr view(const std::string& name) {
        return std::dynamic_pointer_cast<CardComp>(card(name)->component.lock());
    }
    // Gives stage coordinates, which touches need, while x() and y() count from the zone. AS at y
    // 123 in a hand that starts at 576 is at 699 on the screen.
    display::Point onScreen(const CardCompPtr& v) { return v->localToGlobal({0, 0}); }
    // Leaves the clock alone, so the caller sees the flight and the pending layout from their
    // beginning.
    void play(const std::string& name) {
        table.move(table.idOf(name), table.playId);
        update();
    }

    Board board;
};

TEST_F(CardZonesTest, CardIsSizedFromTheScreenAndNamedByItsId) {
    buildDealt();
    auto v = view("10H");
    ASSERT_TRUE(v);
    EXPECT_EQ(v->name(), "card_" + std::to_string(table.idOf("10H")));
    EXPECT_FLOAT_EQ(v->cardHeight(), 230);  // 32 % of 720, snapped
    // The width follows from the snapped height: 230 × 0.69697 is about 160.3, where the unsnapped
    // 230.4 would give 160.6 and miss the tolerance.
    EXPECT_NEAR(v->cardWidth(), 230 * 0.69697, 1e-3);
    EXPECT_EQ(screen().findByName(v->name()), v.get());
}

// The ace counts as a number card here: its middle is the big suit sign at 42 % of the height,
// while J, Q and K carry a figure at 76 %.
struct FaceCase {
    const char* card;
    const char* middle;
    double middleHeight;  // of the face
    bool blackMarks;
};

class CardFaceTest : public CardZonesTest, public ::testing::WithParamInterface<FaceCase> {};

TEST_P(CardFaceTest, FaceIsComposedFromItsParts) {
    const FaceCase& c = GetParam();
    buildDealt();
    auto v = view(c.card);
    ASSERT_TRUE(v);
    auto assets = kit().container->get<AssetsController>();
    auto* face = v->faceBackground()->parent();
    // The casts below go by child index, so the order matters as much as the count: 0 is the
    // background, 1 and 2 the first corner, 3 and 4 the opposite one, 5 the middle.
    ASSERT_EQ(face->numChildren(), 6);  // background, two value and two suit marks, the middle
    const float w = v->cardWidth(), h = v->cardHeight();
    // The marks are placed inside an area that leaves 5 % free at each edge. For a width of 160.3
    // the first mark is at 8.0 + 0.02 × 144.3, about 10.9.
    const float innerW = w * 0.9f, innerH = h * 0.9f;
    auto [suit, value] = kingtest::parseCard(c.card);
    for (int corner = 0; corner < 2; ++corner) {
        auto* mark = dynamic_cast<display::Image*>(face->getChildAt(1 + 2 * corner).get());
        auto* small = dynamic_cast<display::Image*>(face->getChildAt(2 + 2 * corner).get());
        ASSERT_TRUE(mark && small);
        EXPECT_EQ(mark->texture(), assets->getTexture("cardText" + value));
        EXPECT_EQ(small->texture(), assets->getTexture("suitSmall_" + suit));
        EXPECT_NEAR(mark->width(), 0.18f * innerW, 0.01);
        EXPECT_NEAR(small->width(), mark->width(), 0.01);
        const float at = corner == 0 ? 0.02f : 0.98f;
        EXPECT_NEAR(mark->x(), w * 0.05f + innerW * at, 0.01);
        EXPECT_NEAR(mark->y(), h * 0.05f + innerH * at, 0.01);
        // A half turn may be reported as plus or minus pi, hence the absolute value.
        EXPECT_NEAR(std::abs(mark->rotation()), corner == 0 ? 0 : kPi, 1e-5);
        // Only the value mark changes its colour with the suit; the small suit mark keeps 0xFFFFFF
        // for red and black cards alike.
        EXPECT_EQ(mark->color(), c.blackMarks ? 0x000000u : 0xFFFFFFu);
        EXPECT_EQ(small->color(), 0xFFFFFFu);
    }
    auto* middle = dynamic_cast<display::Image*>(face->getChildAt(5).get());
    ASSERT_TRUE(middle);
    EXPECT_EQ(middle->texture(), assets->getTexture(c.middle));
    EXPECT_NEAR(middle->height(), h * c.middleHeight, 0.01);
    EXPECT_NEAR(middle->x() + middle->width() / 2, w / 2, 0.01);
    EXPECT_NEAR(middle->y() + middle->height() / 2, h / 2, 0.01);
}

INSTANTIATE_TEST_SUITE_P(Cards, CardFaceTest,
                         ::testing::Values(FaceCase{"10H", "suitBig_HEART", 0.42, false},
                                           FaceCase{"2S", "suitBig_SPADE", 0.42, true},
                                           FaceCase{"AC", "suitBig_CLUB", 0.42, true},
                                           FaceCase{"QD", "cardFace_Q", 0.76, false},
                                           FaceCase{"JS", "cardFace_J", 0.76, true},
                                           FaceCase{"KH", "cardFace_K", 0.76, false}));

TEST_F(CardZonesTest, PlayableTintFollowsTheModel) {
    table.hand(0, "2S 3S");
    table.card(table.idOf("3S")).canBePlayed = false;
    init();
    board.build(model, screen(), layout(), false);
    auto two = view("2S"), three = view("3S");
    advance(0.25);
    EXPECT_NE(three->faceBackground()->color(), 0xCCCCCCu);  // still on its way
    // Together with the step before this makes 0.51 s, just enough for a change that has to be
    // finished after half a second.
    advance(0.26);
    EXPECT_EQ(two->faceBackground()->color(), 0xFFFFFFu);
    EXPECT_EQ(three->faceBackground()->color(), 0xCCCCCCu);

    // Swapping both flags in one update makes the same two views change in opposite directions, so
    // a tint that could only darken would fail.
    table.card(table.idOf("3S")).canBePlayed = true;
    table.card(table.idOf("2S")).canBePlayed = false;
    update();
    advance(0.51);
    EXPECT_EQ(two->faceBackground()->color(), 0xCCCCCCu);
    EXPECT_EQ(three->faceBackground()->color(), 0xFFFFFFu);
}

TEST_F(CardZonesTest, FlipSwapsTheSidesLaterAndALaterRequestWins) {
    table.addAll("5D", table.deckId);
    init();
    board.build(model, screen(), layout(), false);
    auto v = view("5D");
    EXPECT_FALSE(v->faceShown());
    v->flipToFace();
    // The steps of 0.28 s and 0.04 s enclose the moment of the swap, about 0.3 s after the
    // request. Until then faceShown() still reports the old side.
    advance(0.28);
    EXPECT_FALSE(v->faceShown());
    advance(0.04);
    EXPECT_TRUE(v->faceShown());

    v->flipToBack();
    advance(0.2);
    v->flipToFace();  // cancels the pending back
    // Now 0.4 s have passed since flipToBack(), so a back request that was still alive would have
    // turned the card by this point. The next 0.2 s take the newer request past its own delay as
    // well.
    advance(0.2);
    EXPECT_TRUE(v->faceShown());
    advance(0.2);
    EXPECT_TRUE(v->faceShown());
    v->flipToBack();
    // The instant flip has to drop the pending back too, or the card would turn during the half
    // second that follows.
    v->flipToFaceInstantly();
    advance(0.5);
    EXPECT_TRUE(v->faceShown());
}

TEST_F(CardZonesTest, DealArrivesFaceDownAndFansOutWithAStagger) {
    buildWithDeckThenDeal();
    auto& hand = *board.hands[0];
    auto first = view("2S");
    EXPECT_FALSE(first->faceShown());
    EXPECT_TRUE(hand.layoutPending());
    // The layout does not run inside update() but a moment later, so it is pending above and done
    // once 0.11 s have passed.
    advance(0.11);
    // One layout for the whole deal, the cards setting off 13/150 s one after the other.
    const auto& delays = hand.lastLayoutDelays();
    ASSERT_EQ(delays.size(), 13u);
    // Card i sets off after i × 13 / 150 s: the second after about 0.087 s, the last after 12 × 13
    // / 150 = 1.04 s.
    for (std::size_t i = 0; i < delays.size(); ++i) EXPECT_NEAR(delays[i].second, i * 13.0 / 150, 1e-9);
    EXPECT_EQ(delays.front().first, first.get());
    advance(0.2);
    EXPECT_TRUE(first->faceShown());
    // Has to cover the last card's start at 1.04 s and its whole flight.
    advance(3);

    // 13 cards: 2 % to 98 % of the 896-unit hand area, 8 % apart, the middle highest.
    const auto views = hand.cardViews();
    ASSERT_EQ(views.size(), 13u);
    for (int i = 0; i < 13; ++i) {
        const auto& c = *views[static_cast<std::size_t>(i)];
        // Steps from the middle card, -6 to 6. The same number serves as the card's angle in
        // degrees.
        const int d = i - 6;
        EXPECT_NEAR(c.x(), std::round(896 * (50 + 8 * d) / 100.0), 0.51) << i;
        // The absolute value lets both ends sink alike. For the first card 70 + 150 × sin 6° is
        // 85.68 %, which of 144 gives 123.4, snapped to 123.
        EXPECT_NEAR(c.y(), std::round(144 * (70 + 150 * std::sin(std::abs(d) * kPi / 180)) / 100), 0.51) << i;
        EXPECT_NEAR(c.rotation(), d * kPi / 180, 1e-5);
        EXPECT_FLOAT_EQ(c.alpha(), 1);
        EXPECT_TRUE(c.visible());
    }
    EXPECT_NEAR(views[0]->x(), 18, 0.01);    // 17.92 snapped
    EXPECT_NEAR(views[12]->x(), 878, 0.01);  // 878.08
    EXPECT_NEAR(views[6]->y(), 101, 0.01);   // 70 % of 144
    EXPECT_NEAR(views[0]->y(), 123, 0.01);   // 85.68 %

    // Other seats' cards flew to the seat and faded out; they never showed their faces.
    for (int s = 1; s < 4; ++s) {
        for (const auto& c : board.hands[static_cast<std::size_t>(s)]->cardViews()) {
            EXPECT_FALSE(c->visible());
            EXPECT_FALSE(c->faceShown());
            EXPECT_NEAR(c->x(), board.hands[static_cast<std::size_t>(s)]->zoneWidth() / 2, 0.01);
        }
    }
}

TEST_F(CardZonesTest, CardsDealtBeforeTheTableShowOnlyInTheOwnHand) {
    buildDealt();
    for (const auto& c : board.hands[0]->cardViews()) {
        EXPECT_TRUE(c->faceShown());
        EXPECT_TRUE(c->visible());
    }
    EXPECT_NEAR(view("2S")->x(), 18, 0.01);
    for (int s = 1; s < 4; ++s)
        for (const auto& c : board.hands[static_cast<std::size_t>(s)]->cardViews())
            EXPECT_FALSE(c->visible());
}

TEST_F(CardZonesTest, HandThatLostACardClosesUpTogether) {
    buildDealt();
    play("7S");
    auto& hand = *board.hands[0];
    advance(0.05);
    EXPECT_TRUE(hand.layoutPending());
    advance(0.06);
    const auto& delays = hand.lastLayoutDelays();
    ASSERT_FALSE(delays.empty());
    // The stagger belongs to dealing. When the fan only closes a gap, a delay would make the
    // neighbours move one after the other.
    for (const auto& [c, d] : delays) EXPECT_EQ(d, 0.0);
    advance(1);
    const auto views = hand.cardViews();
    ASSERT_EQ(views.size(), 12u);
    // With 12 cards none is in the middle, so the first stands 5.5 steps to the left: 50 - 44 = 6
    // % of 896 is 53.8, snapped to 54.
    EXPECT_NEAR(views[0]->x(), std::round(896 * (50 - 8 * 5.5) / 100.0), 0.51);
}

struct TouchCase {
    const char* what;
    bool seatActive;
    float dy;  // of the drag, in screen units
    float dx;
    bool doubleTap;
    bool played;
};

class HandTouchTest : public CardZonesTest, public ::testing::WithParamInterface<TouchCase> {};

TEST_P(HandTouchTest, PlaysOnlyAHighDropOrADoubleTapOfTheActiveSeat) {
    const TouchCase& c = GetParam();
    buildDealt();
    // The turn passes on only after the hand has settled, so these cases touch the same fan in the
    // same place and differ only in whose turn it is.
    if (!c.seatActive) {
        table.seats[0].isActive = false;
        table.seats[1].isActive = true;
        update();
        advance(1);
    }
    auto v = view("AS");  // the top card of the fan, at its right end
    // Kept in the hand's own coordinates for the check of the return, while `at` is the same spot
    // on the stage for the finger.
    const auto home = display::Point{v->x(), v->y()};
    const auto at = onScreen(v);
    if (c.doubleTap) {
        tap(at);
        advance(0.1);
        tap(at);
    } else {
        drag(at, {at.x + c.dx, at.y + c.dy});
    }
    if (c.played) {
        // Exactly one request, so a double tap must not ask once per tap.
        ASSERT_EQ(raised.size(), 1u);
        EXPECT_EQ(raised[0], "PLAY_CARD_REQ AS");
        if (!c.doubleTap) {
            // It waits where it was let go for the server.
            advance(1);
            EXPECT_NEAR(onScreen(v).y, at.y + c.dy, 1);
        }
    } else {
        EXPECT_TRUE(raised.empty());
        advance(1);
        EXPECT_NEAR(v->x(), home.x, 0.01);
        EXPECT_NEAR(v->y(), home.y, 0.01);
    }
}

// The hand area's top is at 576; a card centre above 68 % of 720 (489.6) is played. AS rests at
// about 699 on the screen.
INSTANTIATE_TEST_SUITE_P(
    Cases, HandTouchTest,
    ::testing::Values(TouchCase{"drag up high", true, -260, 0, false, true},
                      TouchCase{"drag a little", true, -60, 10, false, false},
                      TouchCase{"drop far right, off the hand", true, -20, 400, false, false},
                      TouchCase{"double tap", true, 0, 0, true, true},
                      TouchCase{"another seat's turn: drag", false, -260, 0, false, false},
                      TouchCase{"another seat's turn: double tap", false, 0, 0, true, false}),
    [](const auto& info) {
        std::string n = info.param.what;
        // Test names may hold only letters, digits and underscores, so "another seat's turn: drag"
        // becomes another_seat_s_turn__drag. The cast is needed because isalnum() is undefined for
        // negative char values.
        for (char& ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

TEST_F(CardZonesTest, RefusedCardGlidesBackIntoTheFan) {
    buildDealt();
    auto v = view("AS");  // on top of the fan, so the finger finds it at its centre
    const display::Point home{v->x(), v->y()};
    const auto at = onScreen(v);
    drag(at, {at.x, at.y - 260});
    ASSERT_EQ(raised.size(), 1u);
    // A third tap before the server answers asks nothing more.
    tap(onScreen(v));
    // Completes a double tap, which would raise a request on a resting card. Here the first
    // request is still open, so the count stays at one.
    tap(onScreen(v));
    EXPECT_EQ(raised.size(), 1u);
    // The refusal names no card, so the hand itself has to know which one is waiting for an
    // answer.
    KingEvent refused(KingEvent::PLAY_CARD_ERROR);
    kit().container->eventBus()->dispatchEvent(refused);
    advance(1.5);
    EXPECT_NEAR(v->x(), home.x, 0.01);
    EXPECT_NEAR(v->y(), home.y, 0.01);
}

TEST_F(CardZonesTest, TouchDuringTheDealTakesTheCardAndLetsItGoBack) {
    buildWithDeckThenDeal();
    // Without this an untouchable hand could leave `raised` empty and the test would say nothing
    // about the touch.
    board.hands[0]->setTouchable(true);
    advance(0.15);  // the fan is on its way
    auto v = view("2S");
    ASSERT_LT(onScreen(v).y, 576 - 0.6f * 144);  // still above the line, flying in from the deck
    // The card is picked up and let go above the line, yet it must raise no request and must find
    // its way to the place it was flying to.
    drag(onScreen(v), {onScreen(v).x + 5, onScreen(v).y - 5}, 2);
    EXPECT_TRUE(raised.empty());
    advance(3);
    const auto p = board.hands[0]->placeFor(0, 13);
    EXPECT_NEAR(v->x(), p.x, 0.01);
    EXPECT_NEAR(v->y(), p.y, 0.01);
}

TEST_F(CardZonesTest, TrickLiesTiltedInSlotsByTheSeatThatPlayedIt) {
    buildDealt();
    EXPECT_NEAR(board.play->container()->rotationX(), 18 * kPi / 180, 1e-6);
    const char* cards[4] = {"QS", "QH", "QD", "QC"};
    for (const char* c : cards) play(c);
    advance(0.05);
    EXPECT_TRUE(view("QC")->faceShown());  // at once, also for another seat's card
    advance(0.5);
    // Bottom, right, top, left: (50, 67), (70, 50), (50, 33), (30, 50) percent of the zone.
    const float zw = board.play->zoneWidth(), zh = board.play->zoneHeight();
    const display::Point slots[4] = {{0.5f, 0.67f}, {0.7f, 0.5f}, {0.5f, 0.33f}, {0.3f, 0.5f}};
    for (int s = 0; s < 4; ++s) {
        auto v = view(cards[s]);
        // The cards hang in the tilted container inside the zone, which is what gives them the
        // perspective checked at the end.
        EXPECT_EQ(v->parent(), board.play->container().get());
        EXPECT_NEAR(v->x(), zw * slots[s].x, 0.51) << s;
        EXPECT_NEAR(v->y(), zh * slots[s].y, 0.51) << s;
        // The odd seats sit at the right and left, so their cards lie across the table.
        EXPECT_NEAR(v->rotation(), s % 2 ? kPi / 2 : 0, 1e-5) << s;
        EXPECT_FLOAT_EQ(v->alpha(), 1);
    }
    // The top edge turned away: the own card (low in the trick) looks larger than the top one.
    const auto own = view("QS")->getBounds(nullptr), top = view("QD")->getBounds(nullptr);
    // Both cards have the same size and lie unturned, so a difference in width on the stage can
    // come only from the tilt.
    EXPECT_GT(own.width, top.width);
}

TEST_F(CardZonesTest, WonTrickWaitsTurnsAndFliesToTheWinner) {
    buildDealt();
    const char* cards[4] = {"KS", "KH", "KD", "KC"};
    for (const char* c : cards) play(c);
    advance(0.5);
    // All four cards change zone before the one update(), so the trick leaves as a whole.
    for (const char* c : cards) table.move(table.idOf(c), table.seats[2].trickId);
    update();
    advance(1.05);
    for (const char* c : cards) {
        EXPECT_EQ(view(c)->parent(), board.play->container().get()) << c;
        EXPECT_TRUE(view(c)->visible());
    }
    advance(0.45);  // 1.5 s: turned upright, the flight begins
    // KH came from the right seat and lay turned by 90 degrees, so it shows that the cards are
    // straightened before they fly. QS or a card from the top seat would have had no turn to lose.
    auto right = view("KH");
    EXPECT_NEAR(right->rotation(), 0, 1e-5);
    EXPECT_EQ(right->parent(), board.tricks[2].get());
    // Half a second of flight ends at the winner's centre, where the cards are hidden but stay
    // children of the trick zone.
    advance(0.51);
    const auto c = board.tricks[2]->centre();
    for (const char* name : cards) {
        auto v = view(name);
        EXPECT_EQ(v->parent(), board.tricks[2].get());
        EXPECT_NEAR(v->x(), c.x, 0.01);
        EXPECT_NEAR(v->y(), c.y, 0.01);
        EXPECT_FALSE(v->visible());
    }
}

TEST_F(CardZonesTest, NoFlightOnceTheTableHasLeftTheScreen) {
    buildDealt();
    play("4H");
    advance(0.5);
    table.move(table.idOf("4H"), table.seats[1].trickId);
    update();
    advance(0.5);
    // Keeps the screen alive while it is off the stage, since removeChild() may give up the last
    // other owner.
    auto holder = screen().shared_from_this();
    kit().stage().removeChild(&screen());
    // The flight was due 1.5 s after the trick was won. With the 0.5 s before, this goes well past
    // that moment while the screen is away.
    advance(2);
    kit().stage().addChildAt(holder, 0);
    EXPECT_EQ(view("4H")->parent(), board.play->container().get());
}

TEST_F(CardZonesTest, GatheredCardsLieOnTheDeckShowingTheirBacks) {
    buildDealt();
    play("8D");
    advance(0.5);
    table.move(table.idOf("8D"), table.deckId);
    table.move(table.idOf("3S"), table.deckId);
    update();
    // No time has passed since update(), so the move to the deck is immediate and only the turn to
    // the back waits. 3S comes from the fan, where it was tilted by -5 degrees, so it also shows
    // that the angle is cleared.
    for (const char* name : {"8D", "3S"}) {
        auto v = view(name);
        EXPECT_EQ(v->parent(), board.deck.get());
        EXPECT_NEAR(v->x(), board.deck->centre().x, 0.01);
        EXPECT_NEAR(v->y(), board.deck->centre().y, 0.01);
        EXPECT_FLOAT_EQ(v->rotation(), 0);
        EXPECT_TRUE(v->faceShown());
    }
    advance(0.31);
    EXPECT_FALSE(view("8D")->faceShown());
}

TEST_F(CardZonesTest, UpdateWithUnknownIdsAndMissingKeysLeavesTheTableAsItWas) {
    buildDealt();
    net::ServerObject odd = table.snapshot();
    net::ServerArray players;
    odd.putArray("players", players);  // no seats at all
    odd.putUtfString("state", "GAME_RUNNING");
    net::ServerObject stray;
    // Neither the id nor the suit and value match a card of this deal.
    stray.putInt("objId", 9999).putUtfString("suit", "STAR").putUtfString("value", "_1");
    net::ServerArray strays;
    strays.addObject(stray);
    net::ServerObject play;
    play.putArray("cards", strays).putInt("objId", 4242);
    odd.putObject("play", play);
    // Goes straight to the model, because the fixture's update() would send a well-formed
    // snapshot.
    model->updateFrom(odd);
    advance(1);
    EXPECT_EQ(board.hands[0]->cardViews().size(), 13u);
    EXPECT_EQ(board.play->cardViews().size(), 0u);
    // Views are named after their card's id, so this name would exist if the stray card had been
    // given one.
    EXPECT_EQ(screen().findByName("card_9999"), nullptr);
}

TEST_F(CardZonesTest, DestroyStopsEverythingAndReleasesTheModelsListeners) {
    buildDealt();
    play("5S");
    // Nothing has been advanced since the play, so the fan's new layout is still pending and
    // destroy() has to cancel it.
    board.hands[0]->destroy();
    board.play->destroy();
    advance(1);
    table.move(table.idOf("6S"), table.playId);
    update();  // no view answers any more; nothing breaks
    advance(1);
    EXPECT_TRUE(board.hands[0]->destroyed());
}

}  // namespace
}  // namespace tabletest
