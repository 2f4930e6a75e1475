/*
 * Drives a list through its public calls, simulated touches and simulated time, and reads the
 * outcome from the scroll position, the scroll events and the counters each Row keeps. The fixture
 * holds 100 rows of 20 in a view of 100, which makes the arithmetic in the tests easy to follow.
 * Time moves only when a test calls frames(), so a scroll of 0.5 seconds takes exactly the frames
 * the test asks for. Two further groups need no fixture: one checks the list's bounds inside a
 * container, the other asks the layouts directly for positions and visible ranges.
 */
#include <gtest/gtest.h>

#include "display/Quad.h"
#include "display/Stage.h"
#include "tween/Manager.h"
#include "ui/List.h"

namespace {

using display::TouchPhase;

// A renderer that counts what the list does to it, so that tests can tell a reused row from a new
// one and a needed redraw from a wasted one.
class Row : public ui::ListItemRenderer {
public:
    Row() {
        on(display::Event::ADDED, [this](di::Event& e) {
            // Events whose target is a child, such as the quad added in initialize(), are left out
            // of the count.
            if (e.target == this) ++added;
        });
    }
    int initialized = 0, commits = 0, added = 0;
    // The value last committed, or -1 when the row had no data.
    int shown = -1;

protected:
    void initialize() override {
        ++initialized;
        addChild(std::make_shared<display::Quad>(200, 20));
    }
    void commitData() override {
        ++commits;
        const int* v = dataAs<int>();
        shown = v ? *v : -1;
    }
};

// Makes n consecutive values starting at base. With base 0 each value equals its index, which lets
// a test compare what a row shows with where it stands; numbers(3, 500) gives 500, 501, 502.
std::shared_ptr<ui::ListCollection> numbers(int n, int base = 0) {
    std::vector<int> v(n);
    for (int i = 0; i < n; ++i) v[i] = base + i;
    return ui::ListCollection::of(v);
}

class ListTest : public ::testing::Test {
protected:
    void SetUp() override {
        stage = std::make_shared<display::Stage>(400, 300);
        list = std::make_shared<ui::List>();
        list->setSize(200, 100);  // five rows of 20 in view
        list->setItemRendererFactory([] { return std::make_shared<Row>(); });
        list->setDataProvider(numbers(100));
        stage->addChild(list);
        list->on(ui::Event::SCROLL, [this](di::Event&) { ++scrolls; });
        list->on(ui::Event::SCROLL_COMPLETE, [this](di::Event&) { ++completes; });
        // Makes the first rows, so each test starts from a list that is laid out and at position
        // 0.
        list->validate();
    }
    // One frame advances the stage, then the tweens, and lays the list out last, so that the rows
    // match the position the frame has just reached.
    void frames(int n, double dt = 1.0 / 60) {
        for (int i = 0; i < n; ++i) {
            stage->advanceFrame(dt);
            clock.advance(dt);
            list->validate();
        }
    }
    void touch(TouchPhase p, float x, float y) { stage->touchProcessor().inject(p, x, y); }
    std::vector<Row*> rows() {
        std::vector<Row*> out;
        // The cast holds because the fixture's factory makes nothing but Rows. The pointers own
        // nothing; the list keeps the rows alive.
        for (auto& r : list->activeRenderers()) out.push_back(static_cast<Row*>(r.get()));
        return out;
    }

    // Declared first and therefore destroyed last, after the stage and the list.
    tween::ScopedManager clock;
    std::shared_ptr<display::Stage> stage;
    std::shared_ptr<ui::List> list;
    int scrolls = 0, completes = 0;
};

TEST_F(ListTest, RecyclesAFewRenderersThatStayUnderTheList) {
    EXPECT_FLOAT_EQ(list->maxVerticalScrollPosition(), 100 * 20 - 100);
    EXPECT_EQ(list->rendererCount(), 6);  // the rows in view plus one
    // Steps of 7 do not divide the row height of 20, so the view mostly cuts through rows at both
    // ends, which is when the sixth row is needed. The last step is 1897, where rows 94 to 99 are
    // in use.
    for (float p = 0; p <= list->maxVerticalScrollPosition(); p += 7) {
        list->setVerticalScrollPosition(p);
        list->validate();
        ASSERT_LE(list->rendererCount(), 6) << p;
        for (Row* r : rows()) {
            ASSERT_EQ(r->shown, r->index()) << p;
            // A row's y is its place in the whole content, not in the view: row 50 stands at 1000
            // wherever the list is scrolled.
            ASSERT_FLOAT_EQ(r->y(), r->index() * 20.0f);
        }
        ASSERT_EQ(rows().front()->index(), static_cast<int>(p) / 20);
    }
    for (auto& r : list->activeRenderers()) {
        auto* row = static_cast<Row*>(r.get());
        // Rebinding a row to another index must neither take it off the list and add it again nor
        // initialize it twice; what grows is the number of commits.
        EXPECT_EQ(row->added, 1);
        EXPECT_EQ(row->initialized, 1);
        EXPECT_GT(row->commits, 1);
    }
}

TEST_F(ListTest, ScrollToReachesTheTargetAndAnEndSpringsBack) {
    const float max = list->maxVerticalScrollPosition();
    // Index 1000 lies beyond the last item, 99, so the target is held at the end, 1900. The 30
    // frames of 1/60 second make up the 0.5 seconds.
    list->scrollToDisplayIndex(1000, 0.5);
    frames(30);
    EXPECT_FLOAT_EQ(list->verticalScrollPosition(), max);
    EXPECT_EQ(completes, 1);
    EXPECT_EQ(rows().back()->index(), 99);

    list->scrollToPosition(0, 300, 0.3);
    frames(18);
    EXPECT_FLOAT_EQ(list->verticalScrollPosition(), 300);

    // Past the end by 40: it runs there, then comes back to the end.
    completes = 0;
    list->scrollToPosition(0, max + 40, 0.3);
    frames(18);
    EXPECT_NEAR(list->verticalScrollPosition(), max + 40, 1e-3);
    // Reaching the overshoot is not yet the end of the scroll: completion is reported once, after
    // the spring back to the end.
    EXPECT_EQ(completes, 0);
    // 31 frames are a little over half a second, enough for the way back.
    frames(31);
    EXPECT_FLOAT_EQ(list->verticalScrollPosition(), max);
    EXPECT_EQ(completes, 1);
}

TEST_F(ListTest, ScrollEventOnEveryChangeAndStopScrolling) {
    list->scrollToPosition(0, 500, 1.0);
    frames(10);
    // One event a frame, since each of the ten frames moves the position. After the stop both the
    // position and this count must stay as they are.
    EXPECT_EQ(scrolls, 10);
    float at = list->verticalScrollPosition();
    list->stopScrolling();
    frames(10);
    EXPECT_FLOAT_EQ(list->verticalScrollPosition(), at);
    EXPECT_EQ(scrolls, 10);
    EXPECT_FALSE(list->isScrolling());
}

TEST_F(ListTest, DragPastTheTopIsElasticAndReturns) {
    // The first move of 20 starts the drag without scrolling, and the distance counts from y = 40.
    // The next 60 would pull the content below the top, so the position goes negative, to -60 *
    // 0.33 = -19.8.
    touch(TouchPhase::BEGAN, 100, 20);
    frames(1);
    touch(TouchPhase::MOVED, 100, 40);  // past the drag threshold: the drag starts here
    frames(1);
    touch(TouchPhase::MOVED, 100, 100);  // 60 more, a third of it shows
    EXPECT_NEAR(list->verticalScrollPosition(), -60 * 0.33f, 1e-3);
    EXPECT_TRUE(list->isDragging());
    touch(TouchPhase::ENDED, 100, 100);
    frames(31);
    EXPECT_FLOAT_EQ(list->verticalScrollPosition(), 0);
    EXPECT_EQ(completes, 1);
}

TEST_F(ListTest, AThrowGoesOnInTheDragDirectionAndComesToRest) {
    list->setVerticalScrollPosition(500);
    touch(TouchPhase::BEGAN, 100, 90);
    float y = 90;
    // Six moves of 12 up, one a frame, give the release a steady speed. The finger ends at y = 18,
    // and moving up means a growing scroll position.
    for (int i = 0; i < 6; ++i) {
        frames(1);
        y -= 12;
        touch(TouchPhase::MOVED, 100, y);
    }
    touch(TouchPhase::ENDED, 100, y);
    float released = list->verticalScrollPosition();
    frames(30);
    float later = list->verticalScrollPosition();
    // Nothing touches the list any more, so these 50 and more come from the throw alone.
    EXPECT_GT(later, released + 50);
    frames(200);
    EXPECT_GT(list->verticalScrollPosition(), later);
    EXPECT_LE(list->verticalScrollPosition(), list->maxVerticalScrollPosition());
    EXPECT_FALSE(list->isScrolling());
    EXPECT_EQ(completes, 1);
    // A short touch without movement is no drag and does not move the list.
    float rest = list->verticalScrollPosition();
    touch(TouchPhase::BEGAN, 100, 50);
    // One pixel between press and release stays under the drag threshold. The list is at rest by
    // now, so any change would come from this touch.
    touch(TouchPhase::ENDED, 100, 51);
    frames(5);
    EXPECT_FLOAT_EQ(list->verticalScrollPosition(), rest);
}

TEST_F(ListTest, ReplacedDataProviderReusesTheRows) {
    list->setVerticalScrollPosition(1000);
    list->validate();
    const int made = list->rendererCount();
    // Three rows fill 60 of the 100 in view, so there is nothing to scroll and the old position of
    // 1000 must fall back to 0.
    list->setDataProvider(numbers(3, 500));
    list->validate();
    EXPECT_FLOAT_EQ(list->maxVerticalScrollPosition(), 0);
    EXPECT_FLOAT_EQ(list->verticalScrollPosition(), 0);
    ASSERT_EQ(rows().size(), 3u);
    for (Row* r : rows()) EXPECT_EQ(r->shown, 500 + r->index());
    // rendererCount() includes the rows that are now spare, while activeRenderers() has just the
    // three in use.
    EXPECT_EQ(list->rendererCount(), made);

    // Items changed in place, one or all, redraw only the rows concerned.
    int before = rows()[1]->commits;
    // The value comes first, then the index. The row commits at once, without a validate(); the
    // added item further down gets its row at the next validate().
    list->dataProvider()->setItemAt(42, 1);
    EXPECT_EQ(rows()[1]->shown, 42);
    EXPECT_EQ(rows()[1]->commits, before + 1);
    int first = rows()[0]->commits;
    list->redrawRenderers();
    EXPECT_EQ(rows()[0]->commits, first + 1);
    list->dataProvider()->addItem(7);
    list->validate();
    EXPECT_EQ(rows().size(), 4u);
    EXPECT_EQ(rows()[3]->shown, 7);
}

TEST_F(ListTest, FixedScrollBarNarrowsTheViewAndFollowsTheList) {
    list->setVerticalScrollBarFactory([] {
        return ui::ScrollBar::makeSimple(ui::ScrollBar::Direction::Vertical, 10, 0xFFFFFF, 0.2f, 0xFFFFFF,
                                         0.7f);
    });
    list->validate();
    // The bar takes its 10 from the list's width of 200 instead of lying over the rows.
    EXPECT_FLOAT_EQ(list->viewSize().width, 190);
    auto bar = list->verticalScrollBar();
    ASSERT_TRUE(bar);
    list->setVerticalScrollPosition(950);
    // The bar's value is the scroll position itself, not a fraction, and it follows without a
    // validate(). The next lines check the other direction.
    EXPECT_DOUBLE_EQ(bar->value(), 950);
    bar->setValue(100);
    EXPECT_FLOAT_EQ(list->verticalScrollPosition(), 100);
    bar->setEnabled(false);
    EXPECT_FALSE(bar->touchable());
}

TEST(ListBoundsTest, AListMeasuresAsItsBoxBeforeAndAfterItMakesRows) {
    // A container measures its children before the first frame; a list that has made no row yet
    // (or holds one short row, or only its scroll bar at the right edge) still takes its full box.
    struct Case {
        const char* what;
        int items;
        bool bar;
    };
    for (const Case& c : {Case{"empty", 0, false}, Case{"scroll bar only", 0, true},
                          Case{"one row", 1, false}, Case{"rows and bar", 30, true}}) {
        auto stage = std::make_shared<display::Stage>(400, 300);
        auto holder = std::make_shared<display::Sprite>();
        stage->addChild(holder);
        auto list = std::make_shared<ui::List>();
        list->setSize(240, 100);
        list->setPosition(30, 20);
        list->setItemRendererFactory([] { return std::make_shared<Row>(); });
        list->setDataProvider(numbers(c.items));
        if (c.bar)
            list->setVerticalScrollBarFactory([] {
                return ui::ScrollBar::makeSimple(ui::ScrollBar::Direction::Vertical, 10, 0xFFFFFF, 0.2f,
                                                 0xFFFFFF, 0.7f);
            });
        holder->addChild(list);
        // The first pass measures before any row exists, the second after validate() has made
        // them. With 30 items the content is 600 high, which must not enlarge the box of 100.
        for (bool validated : {false, true}) {
            if (validated) list->validate();
            const display::Rectangle b = list->getBounds(holder.get());
            EXPECT_FLOAT_EQ(b.x, 30) << c.what << (validated ? " after rows" : "");
            EXPECT_FLOAT_EQ(b.y, 20) << c.what;
            EXPECT_FLOAT_EQ(b.width, 240) << c.what;
            EXPECT_FLOAT_EQ(b.height, 100) << c.what;
        }
    }
}

TEST(ListLayoutTest, TiledRowsAndHorizontalPlaceByIndex) {
    ui::TiledRowsLayout tiles;
    tiles.requestedColumnCount = 2;
    tiles.horizontalGap = 5;
    tiles.verticalGap = 3;
    tiles.padding = ui::Padding::all(2);
    ui::Size item{30, 10}, view{100, 50};
    // With two columns, index 3 is column 1 of row 1: one step is 30 + 5 across and 10 + 3 down,
    // each added to the padding of 2.
    auto p = tiles.itemPosition(3, item, view);
    EXPECT_FLOAT_EQ(p.x, 2 + 35);
    EXPECT_FLOAT_EQ(p.y, 2 + 13);
    // Five items in two columns need three rows, the last half full, with two gaps between them.
    EXPECT_FLOAT_EQ(tiles.contentSize(5, item, view).height, 2 + 3 * 10 + 2 * 3 + 2);
    // The view covers 15 to 65. Row 0 ends at 12 and row 5 starts at 67, so rows 1 to 4 show,
    // which are the indices 2 to 9; last is inclusive.
    auto r = tiles.visibleRange(20, item, view, 0, 15);
    EXPECT_EQ(r.first, 2);
    EXPECT_EQ(r.last, 9);

    ui::HorizontalLayout row;
    row.gap = 4;
    EXPECT_FLOAT_EQ(row.itemPosition(2, item, view).x, 68);
    // Items stand 34 apart and the view covers 40 to 140: item 1 ends at 64 and item 4 starts at
    // 136, so both are partly in view.
    auto hr = row.visibleRange(10, item, view, 40, 0);
    EXPECT_EQ(hr.first, 1);
    EXPECT_EQ(hr.last, 4);
}

}  // namespace
