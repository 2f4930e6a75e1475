// A test table built from the packaged assets and saved as a PNG under the build folder so that
// people can look at it: a dealt hand of 13, a trick of four in the tilted container, four seats
// (one on its turn, with a gift), the turn timer and the contract badge, over the table picture.
#include <gtest/gtest.h>

#include <filesystem>

#include "TableBoard.h"
#include "TableKit.h"
#include "controllers/AssetsController.h"
#include "display/Image.h"
#include "display/Window.h"
#include "events/AppEvent.h"
#include "king/components/ContractSelector.h"
#include "king/components/TimeoutCounter.h"
#include "models/Countdown.h"
#include "net/ServerObject.h"

namespace tabletest {
namespace {

class TableScreenshot : public TableFixture {};

void shoot(TableFixture& f, const std::function<void()>& stage, const std::string& file) {
    (void)f;
    stage();
    const auto path = std::filesystem::path(KING_TEST_OUTPUT_DIR) / file;
    ASSERT_TRUE(kit().window->renderToPng(path.string())) << path;
    EXPECT_GT(std::filesystem::file_size(path), 10000u);
}

TEST_F(TableScreenshot, DealtHandATrickFourSeatsAndTheSelector) {
    auto assets = kit().container->get<AssetsController>();
    auto bg = assets->getImage("table_1");
    bg->setSize(1280, 720);
    screen().addChild(bg);

    table.hand(0, "2S 5S 9S QS AS 3H 10H KH 4D JD 7C 8C AC");
    table.hand(1, "2H 4H 5H 6H 7H 8H 9H JH QH AH 2D 3D");
    table.hand(2, "5D 6D 7D 8D 9D 10D QD KD AD 2C 3C 4C");
    table.hand(3, "5C 6C 9C 10C JC QC KC 3S 4S 6S 7S 8S");
    table.addAll("10S", table.seats[0].handId);
    table.addAll("JS", table.seats[1].handId);
    table.addAll("KS", table.seats[2].handId);
    for (const char* c : {"3H", "10H", "KH"}) table.card(table.idOf(c)).canBePlayed = false;
    table.seats[0].username = "Ayşe Nur Yılmaz";
    table.seats[1].username = "Mehmet Öztürk";
    table.seats[2].username = "John Smith";
    table.seats[3].username = "Zeynep";
    table.seats[0].isActive = true;
    table.seats[0].gameScore = -50;
    table.seats[2].gameScore = -100;
    table.state = "SELECT_CONTRACT";
    init();
    Board board;
    board.build(model, screen(), layout(), true);

    auto selector = std::make_shared<ContractSelector>(display::Rectangle{0, 0, 1280, 720});
    screen().addChildAt(selector, 1);
    selector->create();
    selector->bindTo(model);
    auto timer = std::make_shared<TimeoutCounter>(board.tableRect);
    screen().addChildAt(timer, 1);
    timer->kingModel = model;
    timer->create();

    update();
    advance(3);
    table.contract = 2;
    table.state = "GAME_RUNNING";
    update();
    for (const char* c : {"10S", "JS", "KS"}) {
        const auto id = table.idOf(c);
        table.move(id, table.playId);
        update();
    }
    // The fourth card of the trick, from the left seat's hand.
    table.move(table.idOf("8S"), table.playId);
    update();
    model->timeout->setSecondsRemaining(20);
    model->timeout->decrementBy(1);
    advance(6);

    shoot(
        *this, [] {}, "king-table-components.png");
    EXPECT_EQ(board.hands[0]->cardViews().size(), 13u);
    EXPECT_EQ(board.play->cardViews().size(), 4u);
}

}  // namespace
}  // namespace tabletest
