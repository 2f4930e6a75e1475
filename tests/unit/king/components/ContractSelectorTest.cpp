// The contract selector: its ten buttons and their names, which of them the local seat may
// press, the choice it raises, and the badge of the running game's contract.
#include <gtest/gtest.h>

#include "TableKit.h"
#include "components/BaseButton.h"
#include "controllers/LayoutController.h"
#include "display/TouchProcessor.h"
#include "king/components/ContractSelector.h"
#include "ui/Label.h"

namespace tabletest {
namespace {

// Drives a contract selector through the table's states and checks where its buttons stand, which
// can be pressed and what a press raises. The selector is bound once in SetUp(); after that a test
// edits `table` and calls to(), which sends the update and waits for the fades. Choosing shows all
// the buttons, a running game leaves only the chosen one as a small badge, and other states hide
// the selector. The reactions hang on a change of state, so sending the same state again moves
// nothing.
class ContractSelectorTest : public TableFixture {
protected:
    // The state is set before init(), so the model already says WAITING_FOR_PLAYERS when the
    // selector binds to it and the tests begin with it hidden.
    void SetUp() override {
        TableFixture::SetUp();
        table.state = "WAITING_FOR_PLAYERS";
        init();
        selector = std::make_shared<ContractSelector>(display::Rectangle{0, 0, 1280, 720});
        screen().addChild(selector);
        selector->create();
        selector->bindTo(model);
    }
    void to(const char* state) {
        table.state = state;
        update();
        advance(1);
    }
    // Throws instead of returning null, so a missing button ends the test with its name. Hidden
    // buttons are found as well. The reference belongs to the selector's button and is valid only
    // while that lives.
    const BaseButton& button(const std::string& name) {
        auto* b = dynamic_cast<BaseButton*>(screen().findByName(name));
        if (!b) throw std::runtime_error("no button " + name);
        return *b;
    }
    std::shared_ptr<ContractSelector> selector;
};

TEST_F(ContractSelectorTest, TenButtonsStandOnTheirCellsAndStartHidden) {
    EXPECT_FALSE(selector->visible());
    EXPECT_FALSE(selector->touchable());
    ASSERT_EQ(selector->buttons().size(), 10u);
    const char* suits[4] = {"CLUB", "DIAMOND", "HEART", "SPADE"};
    for (int i = 0; i < 4; ++i) {
        const auto& b = button(std::string("trump_") + suits[i]);
        // Cells are 12.5 % wide from 25 % on, and 6.25 leads to the middle of a cell: CLUB is
        // centred at 31.25 % or 400, SPADE at 68.75 % or 880.
        EXPECT_NEAR(b.x(), 1280 * (25 + 12.5 * i + 6.25) / 100, 0.51) << suits[i];
        EXPECT_NEAR(b.y(), 720 * 0.22, 0.51);
        EXPECT_NEAR(b.pivotX(), b.width() / 2, 0.51);
        // The cast by value throws unless the stored type is exactly std::string, so the type is
        // checked along with the suit. The same goes for std::int32_t below.
        EXPECT_EQ(std::any_cast<std::string>(b.data), suits[i]);
    }
    for (int id = 1; id <= 6; ++id) {
        const auto& b = button("contract_" + std::to_string(id));
        // Ids run row by row through two columns. Id 4 gives column 1 and row 1, so its centre is
        // at 32 + 18 + 9 = 59 % across and 35 + 9 + 4.5 = 48.5 % down.
        const int col = (id - 1) % 2, row = (id - 1) / 2;
        EXPECT_NEAR(b.x(), 1280 * (32 + 18 * col + 9) / 100.0, 0.51) << id;
        EXPECT_NEAR(b.y(), 720 * (35 + 9 * row + 4.5) / 100.0, 0.51) << id;
        EXPECT_EQ(std::any_cast<std::int32_t>(b.data), id);
        ASSERT_TRUE(b.labelTF());
    }
    EXPECT_EQ(button("contract_2").labelTF()->text(), "No Hearts");
}

TEST_F(ContractSelectorTest, OnlyWhatTheLocalSeatMayStillChooseIsEnabled) {
    table.seats[0].trumpGamesRemaining = 0;
    // Lists the contracts that are still open, so 2 and 5 stay bright and the other four are
    // dimmed.
    table.negativeContracts = std::vector<std::int32_t>{2, 5};
    to("SELECT_CONTRACT");
    EXPECT_TRUE(selector->visible());
    EXPECT_TRUE(selector->touchable());
    for (const char* suit : {"trump_CLUB", "trump_SPADE"}) {
        EXPECT_FLOAT_EQ(button(suit).alpha(), 0.25f);
        EXPECT_FALSE(button(suit).touchable());
    }
    for (int id = 1; id <= 6; ++id) {
        const bool allowed = id == 2 || id == 5;
        EXPECT_FLOAT_EQ(button("contract_" + std::to_string(id)).alpha(), allowed ? 1.0f : 0.25f) << id;
        EXPECT_EQ(button("contract_" + std::to_string(id)).touchable(), allowed) << id;
    }
}

TEST_F(ContractSelectorTest, PressedButtonsRaiseTheChoiceAfterTheButtonsDelay) {
    to("SELECT_CONTRACT");
    auto& touch = kit().stage().touchProcessor();
    auto press = [&](const std::string& name) {
        // The pivot is the button's middle, so this is its centre on the stage.
        const auto p = button(name).localToGlobal({button(name).pivotX(), button(name).pivotY()});
        touch.tap(p.x, p.y);
        advance(0.2);
        // On the second press one choice is already there, so finding at most one shows that the
        // new press still waits after 0.2 s. The next 0.2 s let it through.
        EXPECT_TRUE(raised.empty() || raised.size() == 1u);
        advance(0.2);
    };
    press("contract_4");
    press("trump_HEART");
    ASSERT_EQ(raised.size(), 2u);
    EXPECT_EQ(raised[0], "CONTRACT_SELECTED 4");
    EXPECT_EQ(raised[1], "TRUMP_SELECTED HEART");
    EXPECT_TRUE(selector->visible());  // it stays until the state changes
}

TEST_F(ContractSelectorTest, RunningGameShowsItsContractAsABadgeAndTheNextChoiceBringsItBack) {
    table.negativeContracts = std::vector<std::int32_t>{1, 2, 3};  // the chosen one is dimmed here
    to("SELECT_CONTRACT");
    table.contract = 4;
    to("GAME_RUNNING");
    const auto& badge = button("contract_4");
    EXPECT_NEAR(badge.x(), 1280 * 0.14, 0.51);
    EXPECT_NEAR(badge.y(), 720 * 0.05, 0.51);
    EXPECT_FLOAT_EQ(badge.scaleX(), 0.75f);
    // While choosing, contract 4 was dimmed to 0.25; as a badge it has to be fully visible again.
    EXPECT_FLOAT_EQ(badge.alpha(), 1);
    EXPECT_FALSE(selector->touchable());
    for (const auto& e : selector->buttons())
        if (e.button.get() != &badge) {
            EXPECT_FALSE(e.button->visible());
        }

    // Every card played leaves the state as it is: nothing moves.
    table.addAll("2C", table.playId);
    to("GAME_RUNNING");
    EXPECT_NEAR(badge.x(), 1280 * 0.14, 0.51);

    to("SELECT_CONTRACT");
    EXPECT_NEAR(badge.x(), 1280 * 0.59, 0.51);  // second column, second row
    EXPECT_NEAR(badge.y(), 720 * 0.485, 0.51);
    EXPECT_FLOAT_EQ(badge.scaleX(), 1);

    // With contract 0 the badge comes from the trump suit instead.
    table.contract = 0;
    table.trump = "DIAMOND";
    to("GAME_RUNNING");
    EXPECT_NEAR(button("trump_DIAMOND").x(), 1280 * 0.14, 0.51);
    to("GAME_COMPLETE");
    EXPECT_FALSE(selector->visible());
}

TEST_F(ContractSelectorTest, UnknownContractShowsNoBadge) {
    // No button carries this id, so there is nothing to turn into a badge and all ten stay hidden.
    table.contract = 42;
    to("GAME_RUNNING");
    for (const auto& e : selector->buttons()) EXPECT_FALSE(e.button->visible());
}

TEST_F(ContractSelectorTest, TheChoiceWaitsForTheDealAndAStateChangeEndsTheWait) {
    bool dealing = true;
    // The selector asks this again as time passes. The flag is captured by reference, so the test
    // ends the deal by changing it.
    selector->waitForDeal([&dealing] { return dealing; });
    to("SELECT_CONTRACT");
    EXPECT_FALSE(selector->visible()) << "the cards are still flying in";
    EXPECT_FALSE(selector->touchable());
    dealing = false;
    // At worst a full polling interval passes before the end of the deal is noticed, then comes
    // the fade; the 0.1 s is slack.
    advance(ContractSelector::DEAL_POLL + ContractSelector::FADE + 0.1);
    EXPECT_TRUE(selector->visible());
    EXPECT_FLOAT_EQ(selector->alpha(), 1);
    EXPECT_TRUE(selector->touchable());

    // A choice still waiting when the game starts does not show late over the running game.
    to("WAITING_FOR_PLAYERS");
    dealing = true;
    to("SELECT_CONTRACT");
    table.contract = 3;
    to("GAME_RUNNING");
    // The deal ends only after the game has started, so a wait that was still alive would now open
    // the choice and make the buttons touchable.
    dealing = false;
    advance(1);
    EXPECT_FALSE(selector->touchable()) << "the badge only informs";
    EXPECT_FALSE(button("trump_CLUB").touchable());
}

}  // namespace
}  // namespace tabletest
