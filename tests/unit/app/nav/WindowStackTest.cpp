// The window stack: priorities, the fades of the windows beneath, closing, refusal before the
// assets are loaded.
#include "NavKit.h"
#include "components/AlertWindow.h"
#include "events/AppEvent.h"
#include "models/AppModel.h"

namespace navtest {
namespace {

class WindowStack : public NavTest {
protected:
    // Each test starts with the assets loaded, since displayWindow refuses windows before that,
    // and with an empty layer. Closing takes time, so a second is let pass before the test shows
    // windows of its own; otherwise a leftover would turn up in order().
    void SetUp() override {
        app().assetsLoaded();
        app().game->closeAllWindows();  // the no-connection offer, if it came
        app().advance(1);
    }
    // The priority is set before the window is handed over because its place in the stack is
    // chosen at that moment. The result of displayWindow is passed on unchanged, so a refusal
    // would reach the test as null.
    std::shared_ptr<BaseWindow> show(const std::string& name, int priority, bool modal = true) {
        auto w = std::make_shared<BaseWindow>(std::nullopt, modal);
        w->setName(name);
        w->priority = priority;
        return app().game->displayWindow(w);
    }
    std::vector<std::string> order() const {
        std::vector<std::string> names;
        for (const auto& w : app_->game->windows()) names.push_back(w->name());
        return names;
    }
    // shown and hidden are not opposites: a window in the middle of a fade is neither. Tests
    // therefore advance past the fade before they use either of them.
    static bool shown(const BaseWindow& w) { return w.visible() && w.alpha() == 1; }
    static bool hidden(const BaseWindow& w) { return !w.visible() && w.alpha() == 0; }
};

TEST_F(WindowStack, AWindowUnderAHigherOneWaitsHiddenAndComesBackWhenThatOneCloses) {
    auto low = show("low", 0);
    app().advance(0.5);
    ASSERT_TRUE(shown(*low));

    auto high = show("high", 5);
    app().advance(0.5);
    EXPECT_TRUE(hidden(*low)) << "a modal window on top fades the one beneath out";
    EXPECT_TRUE(shown(*high));

    auto later = show("later", 0);
    ASSERT_TRUE(later);
    // A newcomer goes above its equals and below anything higher: "later" with 0 lands over "low"
    // with 0 but under "high" with 5.
    EXPECT_EQ(order(), (std::vector<std::string>{"low", "later", "high"}));
    app().advance(1);
    EXPECT_TRUE(hidden(*later)) << "its own fade-in must not show it under the higher window";

    high->close();
    app().advance(0.1);
    // After 0.1 s the fade may still be running, so only visibility is checked here; full alpha is
    // checked half a second later.
    EXPECT_TRUE(later->visible()) << "the window directly beneath fades in as soon as closing starts";
    app().advance(0.5);
    EXPECT_TRUE(shown(*later));
    EXPECT_TRUE(hidden(*low)) << "only the window directly beneath comes back";
    EXPECT_EQ(order(), (std::vector<std::string>{"low", "later"}));
    EXPECT_TRUE(high->destroyed());
}

TEST_F(WindowStack, NonModalAndClosingWindowsLeaveTheOnesBeneathAsTheyAre) {
    auto base = show("base", 0);
    show("tip", 0, false);
    app().advance(0.5);
    EXPECT_TRUE(shown(*base)) << "a non-modal window does not fade the one beneath";

    auto top = show("top", 3);
    app().advance(0.5);
    top->close();
    app().advance(0.05);
    // The step of 0.05 s has to end before the closing does. If "top" had already left the stack,
    // the order below would say nothing about placing a window over a closing one.
    ASSERT_TRUE(top->isClosing);
    // Above the closing window, whatever its priority; the closing one is not faded again.
    auto next = show("next", 0);
    EXPECT_EQ(order(), (std::vector<std::string>{"base", "tip", "top", "next"}));
    EXPECT_TRUE(next->visible());
    app().advance(0.6);
    EXPECT_TRUE(shown(*next));
    EXPECT_EQ(order(), (std::vector<std::string>{"base", "tip", "next"}));
}

TEST_F(WindowStack, EqualPrioritiesStackInOrderOfArrivalAndTheEventShowsAWindowToo) {
    show("first", 2);
    show("second", 2);
    auto viaEvent = std::make_shared<BaseWindow>();
    viaEvent->setName("third");
    viaEvent->priority = 2;
    app().bus->dispatchEventWith(AppEvent::DISPLAY_WINDOW, false, std::shared_ptr<BaseWindow>(viaEvent));
    app().bus->dispatchEventWith(AppEvent::DISPLAY_WINDOW, false, 42);  // no window: nothing
    EXPECT_EQ(order(), (std::vector<std::string>{"first", "second", "third"}));
}

// Priorities 0, 5 and 1 stack as a, c, b, so two of the three windows lie beneath another when the
// call comes. Closing only marks them at first; they leave the layer once the fade has run.
TEST_F(WindowStack, CloseAllClosesHiddenWindowsTooAndEmptiesTheLayer) {
    show("a", 0);
    show("b", 5);
    show("c", 1);
    app().game->closeAllWindows();
    for (const auto& w : app().game->windows()) EXPECT_TRUE(w->isClosing) << w->name();
    app().advance(0.5);
    EXPECT_TRUE(app().game->windows().empty());
}

class BeforeAssets : public NavTest {};

// This fixture has no SetUp of its own, so assetsLoaded() is not called. A refusal must leave no
// trace: the result is null, the layer has no child and the window has no parent, so the caller
// still holds an unattached window.
TEST_F(BeforeAssets, AWindowIsRefusedUntilTheAssetsAreLoaded) {
    NavApp& a = app(false);
    auto w = std::make_shared<AlertWindow>("T_OK");
    EXPECT_EQ(a.game->displayWindow(w), nullptr);
    EXPECT_EQ(a.game->getWindowsLayer()->numChildren(), 0);
    EXPECT_EQ(w->parent(), nullptr);
}

}  // namespace
}  // namespace navtest
