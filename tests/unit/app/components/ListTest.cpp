/*
 * Scrolls a list of 50 rows, each 10 high in a 100 by 100 view, and checks where it stands and
 * which end it reports. The fixture builds and validates the list on the kit's screen, then
 * records its two end events. The tests move the position or swap the provider. How
 * onProviderUpdated shifts the view depends on updateType, which stays empty until an end has been
 * reached.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ComponentKit.h"
#include "components/BaseListItemRenderer.h"
#include "components/DynamicList.h"
#include "controllers/LayoutController.h"
#include "controllers/UserInterfaceFactory.h"
#include "display/Quad.h"
#include "tween/Manager.h"

namespace {

using comptest::kit;

class NumberRow : public BaseListItemRenderer {
public:
    bool hadServices = false;

protected:
    void initialize() override {
        // Read inside initialize, so the flag proves that the services were there when the row was
        // built, not merely later.
        hadServices = layoutCtrl && uiFactory && assets && locale && dispatcher;
        addChild(std::make_shared<display::Quad>(100, 10));
    }
};

std::shared_ptr<ui::ListCollection> rows(int n) {
    std::vector<int> v(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) v[static_cast<std::size_t>(i)] = i;
    return ui::ListCollection::of(v);
}

class ListTest : public ::testing::Test {
protected:
    void SetUp() override {
        list = std::make_shared<DynamicList>(100, 100, 10, 0, 1);
        list->setItemRendererFactory([] { return std::make_shared<NumberRow>(); });
        list->setDataProvider(rows(50));
        kit().screen->addChild(list);
        // Lays the list out before the handlers are attached, so events holds only what a test
        // causes.
        list->validate();
        for (const char* type : {DynamicList::SCROLLED_TO_TOP, DynamicList::SCROLLED_TO_BOTTOM})
            list->on(type, [this](di::Event& e) { events.push_back(e.type); });
    }
    void TearDown() override { kit().clearScreen(); }

    // Declared first, so it is destroyed after the list.
    tween::ScopedManager clock;
    std::shared_ptr<DynamicList> list;
    std::vector<std::string> events;
};

TEST_F(ListTest, RowsAreInjectedBeforeTheyAreBuilt) {
    auto active = list->activeRenderers();
    // Without this, an empty set of rows would let the loop pass unchecked.
    ASSERT_FALSE(active.empty());
    for (auto& r : active) EXPECT_TRUE(static_cast<NumberRow&>(*r).hadServices);
}

TEST_F(ListTest, EndsAreReportedMaximumAsTopAndMinimumAsBottom) {
    // 50 rows x 10 less the view's 100.
    ASSERT_FLOAT_EQ(list->maxVerticalScrollPosition(), 400);
    list->setVerticalScrollPosition(150);
    EXPECT_TRUE(events.empty());
    list->setVerticalScrollPosition(400);
    list->setVerticalScrollPosition(0);
    EXPECT_EQ(events, (std::vector<std::string>{"SCROLLED_TO_TOP", "SCROLLED_TO_BOTTOM"}));
    EXPECT_EQ(list->updateType, "SCROLLED_TO_BOTTOM");
}

TEST_F(ListTest, ItemsAddedBeforeTheViewKeepItInPlace) {
    list->setVerticalScrollPosition(50);
    list->setVerticalScrollPosition(0);
    ASSERT_EQ(list->updateType, DynamicList::SCROLLED_TO_BOTTOM);
    list->setDataProvider(rows(70));
    // 20 new rows x 10 push the old first row from 0 to 200, and the view follows it.
    list->onProviderUpdated(20);
    EXPECT_FLOAT_EQ(list->verticalScrollPosition(), 200);
}

TEST_F(ListTest, ItemsAddedAfterTheViewKeepItInPlace) {
    list->setVerticalScrollPosition(400);
    ASSERT_EQ(list->updateType, DynamicList::SCROLLED_TO_TOP);
    list->setDataProvider(rows(70));
    list->onProviderUpdated(20);
    EXPECT_FLOAT_EQ(list->maxVerticalScrollPosition(), 600);
    EXPECT_FLOAT_EQ(list->verticalScrollPosition(), 400);  // 600 - 200 - 0
}

TEST_F(ListTest, NothingMovesBeforeAnEndWasReached) {
    // 120 lies between the ends 0 and 400, so updateType stays empty and the update shifts
    // nothing.
    list->setVerticalScrollPosition(120);
    list->setDataProvider(rows(70));
    list->onProviderUpdated(20);
    EXPECT_FLOAT_EQ(list->verticalScrollPosition(), 120);
    EXPECT_TRUE(list->updateType.empty());
}

TEST_F(ListTest, ScrollToIndexStopsAtTheEnd) {
    // Row 1000 does not exist, so the position is held at the maximum; row 12 gives 12 x 10 = 120.
    list->scrollToIndex(1000);
    EXPECT_FLOAT_EQ(list->verticalScrollPosition(), 400);
    list->scrollToIndex(12);
    EXPECT_FLOAT_EQ(list->verticalScrollPosition(), 120);
}

TEST_F(ListTest, ListThatFitsIsAlwaysAtTheTop) {
    list->setDataProvider(rows(5));
    list->validate();
    EXPECT_FLOAT_EQ(list->maxVerticalScrollPosition(), 0);
    // 5 rows take 50 of 100, so the maximum is 0 and both ends coincide; only the top is reported.
    list->setVerticalScrollPosition(5);
    EXPECT_EQ(events, (std::vector<std::string>{"SCROLLED_TO_TOP"}));
}

TEST_F(ListTest, DeactivatedListIsSilentAndUntouchable) {
    list->setVerticalScrollBarFactory(kit().factory->getDefaultScrollBarFactory());
    list->validate();
    list->deactivate();
    // This jump is not reported later either: after activate the record holds just the bottom
    // event.
    list->setVerticalScrollPosition(400);
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(list->touchable());
    ASSERT_TRUE(list->verticalScrollBar());
    EXPECT_FALSE(list->verticalScrollBar()->isEnabled());

    list->activate();
    EXPECT_TRUE(list->touchable());
    EXPECT_TRUE(list->verticalScrollBar()->isEnabled());
    list->setVerticalScrollPosition(0);
    EXPECT_EQ(events, (std::vector<std::string>{"SCROLLED_TO_BOTTOM"}));
}

}  // namespace
