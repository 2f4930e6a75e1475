/*
 * Drives a video advert through loading, showing, finishing, closing and failing without real
 * waiting. Time passes through run(), which advances the tween manager in small steps, while
 * listeners append event types to events and a trace sink fills traces. The fixture tests load,
 * run up to or past a deadline, then check readiness, the stage and those lists. The last test
 * stands apart and reads options from a device profile.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device/VideoAdNetwork.h"
#include "display/Stage.h"
#include "runtime/Log.h"
#include "tween/Manager.h"

namespace {

using device::VideoAdNetwork;

struct VideoAdNetworkTest : ::testing::Test {
    VideoAdNetworkTest() {
        previousSink = runtime::setTraceSink([this](std::string_view l) { traces.emplace_back(l); });
        for (const char* type :
             {VideoAdNetwork::FINISHED, VideoAdNetwork::CLOSED, VideoAdNetwork::LOAD_FAILED})
            network.on(type, [this](di::Event& e) { events.push_back(e.type); });
    }
    // The sink captured this fixture, so the earlier one must be back before traces is destroyed.
    ~VideoAdNetworkTest() override { runtime::setTraceSink(previousSink); }
    // Steps are 0.1 s and rounding can add one: run(1.0) makes 11 steps, 1.1 s, still short of the
    // 1.5 s load. Checks therefore keep some distance from each deadline.
    void run(double seconds) {
        for (double t = 0; t < seconds; t += 0.1) tweens->advance(0.1);
    }
    display::DisplayObject* closeButton() { return stage.findByName("videoAdClose"); }

    tween::ScopedManager tweens;
    runtime::TraceSink previousSink;
    std::vector<std::string> traces, events;
    display::Stage stage{800, 480};
    // Loads in 1.5 s and plays for 5 s. Declared last, it is destroyed before the lists its
    // listeners write to.
    VideoAdNetwork network{{false, 1.5, 5}};
};

TEST_F(VideoAdNetworkTest, AnAdvertIsReadyOnlyAfterItsLoadAndPlaysOnceToItsEnd) {
    EXPECT_FALSE(network.show(stage));  // nothing asked for yet
    network.load();
    run(1.0);
    EXPECT_FALSE(network.isReady());
    run(0.6);
    ASSERT_TRUE(network.isReady());

    ASSERT_TRUE(network.show(stage));
    EXPECT_FALSE(network.show(stage));  // one at a time
    EXPECT_NE(stage.findByName("videoAd"), nullptr);
    run(4.5);
    EXPECT_TRUE(events.empty()) << "finished before its end";
    run(0.6);
    EXPECT_EQ(events, std::vector<std::string>{VideoAdNetwork::FINISHED});
    EXPECT_EQ(stage.findByName("videoAd"), nullptr);
    // The next one loads by itself.
    run(1.6);
    EXPECT_TRUE(network.isReady());
}

TEST_F(VideoAdNetworkTest, ClosingEarlyRaisesClosedAndNeverFinished) {
    network.load();
    run(1.6);
    ASSERT_TRUE(network.show(stage));
    run(2);
    auto* close = closeButton();
    ASSERT_NE(close, nullptr);
    const auto b = close->getBounds(nullptr);
    stage.touchProcessor().tap(b.x + b.width / 2, b.y + b.height / 2);
    // 2 s plus 6 s passes the 5 s end, so a finish still pending after the close would show up in
    // events.
    run(6);
    EXPECT_EQ(events, std::vector<std::string>{VideoAdNetwork::CLOSED});
    EXPECT_EQ(stage.findByName("videoAd"), nullptr);
}

TEST_F(VideoAdNetworkTest, AFailedLoadLeavesNothingReadyAndTracesOnce) {
    VideoAdNetwork failing({true, 0.5, 5});
    failing.on(VideoAdNetwork::LOAD_FAILED, [this](di::Event& e) { events.push_back(e.type); });
    failing.load();
    run(1);
    EXPECT_FALSE(failing.isReady());
    EXPECT_FALSE(failing.show(stage));
    EXPECT_EQ(stage.numChildren(), 0);
    EXPECT_EQ(events, std::vector<std::string>{VideoAdNetwork::LOAD_FAILED});
    EXPECT_EQ(traces.size(), 1u);
}

TEST(VideoAdNetworkOptions, ComeFromTheProfileAndABadValueKeepsTheDefault) {
    runtime::DeviceProfile p;
    // "soon" is not a number, so loadSeconds must stay at 1.5.
    p.options = {{"videoAds.load", "fail"}, {"videoAds.seconds", "2.5"}, {"videoAds.loadSeconds", "soon"}};
    auto previous = runtime::setTraceSink([](std::string_view) {});
    const auto o = VideoAdNetwork::Options::fromProfile(p);
    runtime::setTraceSink(previous);
    EXPECT_TRUE(o.loadFails);
    EXPECT_DOUBLE_EQ(o.adSeconds, 2.5);
    EXPECT_DOUBLE_EQ(o.loadSeconds, 1.5);
}

}  // namespace
