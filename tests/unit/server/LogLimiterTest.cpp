/*
 * Checks the two parts of the server's logging: escapeForLog makes client text fit on one readable
 * line, and LogLimiter writes a key's line at most once per interval while counting what it holds
 * back. The times are passed in, so nothing sleeps, and stderr is captured to compare the exact
 * output.
 */
#include <gtest/gtest.h>

#include "server/LogLimiter.h"

namespace {

using server::escapeForLog;
using server::LogLimiter;

TEST(LogLimiterTest, ClientTextCannotBreakOrRestyleALogLine) {
    // Some literals are split after a hex escape because a following "e" or "abc" would be read as
    // further hex digits.
    struct Case {
        const char* name;
        std::string text;
        std::string logged;
    } cases[] = {
        {"plain", "QUICK_PLAY_REQ", "QUICK_PLAY_REQ"},
        {"line breaks", "A\nking-server: B\r", "A\\nking-server: B\\r"},
        {"terminal escape and bell", "\x1b[2J\a", "\\x1b[2J\\x07"},
        {"backslash stays readable", "a\\nb", "a\\\\nb"},
        {"tab and delete", "\t\x7f", "\\t\\x7f"},
        {"zero byte", std::string("a\0b", 3), "a\\x00b"},
        {"UTF-8 text is kept",
         "Ay\xc5\x9f"
         "e \xc3\xbc",
         "Ay\xc5\x9f"
         "e \xc3\xbc"},
        {"broken UTF-8", "\xc5x\xff", "\\xc5x\\xff"},
        {"overlong form", "\xc0\xaf", "\\xc0\\xaf"},
        {"line separator", "a\xe2\x80\xa8z", "a\\xe2\\x80\\xa8z"},
        {"bidi override",
         "\xe2\x80\xae"
         "abc",
         "\\xe2\\x80\\xae"
         "abc"},
    };
    for (const auto& c : cases) EXPECT_EQ(escapeForLog(c.text), c.logged) << c.name;

    // The limit applies to the text kept; the note with the original byte count comes on top of
    // it.
    const std::string cut = escapeForLog(std::string(10000, 'x'), 80);
    EXPECT_EQ(cut, std::string(80, 'x') + "...(10000 bytes)");
    // Escapes count towards the cut, so a value of control characters is bounded too.
    EXPECT_LT(escapeForLog(std::string(10000, '\x01'), 80).size(), 120u);
}

TEST(LogLimiterTest, RepeatsWithinTheIntervalAreCountedAndReportedWithTheNextLine) {
    LogLimiter logs(10);
    auto t0 = LogLimiter::Clock::time_point{} + std::chrono::hours(1);
    testing::internal::CaptureStderr();
    EXPECT_TRUE(logs.log("s1:unknown", "first", t0));
    // Seconds 1 to 5 fall within the 10-second interval, so these five are held back. The line at
    // second 11 is let through and carries their count.
    for (int i = 1; i <= 5; ++i) EXPECT_FALSE(logs.log("s1:unknown", "again", t0 + std::chrono::seconds(i)));
    EXPECT_TRUE(logs.log("s2:unknown", "another peer", t0 + std::chrono::seconds(1)));
    EXPECT_TRUE(logs.log("s1:unknown", "later", t0 + std::chrono::seconds(11)));
    // By now both keys have been quiet for longer than the interval, so they are dropped, and with
    // no repeats pending nothing more is printed.
    logs.prune(t0 + std::chrono::seconds(30));
    const std::string out = testing::internal::GetCapturedStderr();
    EXPECT_EQ(out,
              "king-server: first\n"
              "king-server: another peer\n"
              "king-server: later (repeated 5 more times since the last report)\n");
    EXPECT_EQ(logs.keys(), 0u);

    // A key that goes quiet after repeats still has them reported when it is forgotten.
    testing::internal::CaptureStderr();
    logs.log("s3:chat", "over its chat rate", t0);
    logs.log("s3:chat", "over its chat rate", t0 + std::chrono::seconds(1));
    logs.prune(t0 + std::chrono::seconds(20));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "king-server: over its chat rate\nking-server: over its chat rate (repeated 1 more times)\n");
}

}  // namespace
