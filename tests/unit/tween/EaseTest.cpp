/*
 * Checks the easing functions as plain maps from time 0..1 to progress. One table pairs each
 * function with its name and drives the tests for end points, name lookup and the halfway point. A
 * second table pins single values in between, which tell apart curves that share the same ends.
 * The last test fixes which function a tween gets when none is given.
 */
#include <gtest/gtest.h>

#include <string>

#include "tween/Ease.h"

namespace {

using tween::Ease;
namespace ease = tween::ease;

struct NamedEase {
    const char* name;
    Ease fn;
};

// A new ease has to be added here by hand to be covered by the two table-driven tests below.
const NamedEase kAll[] = {
    {"linear", ease::linear},
    {"quadIn", ease::quadIn},
    {"quadOut", ease::quadOut},
    {"quadInOut", ease::quadInOut},
    {"cubicIn", ease::cubicIn},
    {"cubicOut", ease::cubicOut},
    {"cubicInOut", ease::cubicInOut},
    {"quartIn", ease::quartIn},
    {"quartOut", ease::quartOut},
    {"quartInOut", ease::quartInOut},
    {"quintIn", ease::quintIn},
    {"quintOut", ease::quintOut},
    {"quintInOut", ease::quintInOut},
    {"strongIn", ease::strongIn},
    {"strongOut", ease::strongOut},
    {"strongInOut", ease::strongInOut},
    {"sineIn", ease::sineIn},
    {"sineOut", ease::sineOut},
    {"sineInOut", ease::sineInOut},
    {"expoIn", ease::expoIn},
    {"expoOut", ease::expoOut},
    {"expoInOut", ease::expoInOut},
    {"circIn", ease::circIn},
    {"circOut", ease::circOut},
    {"circInOut", ease::circInOut},
    {"backIn", ease::backIn},
    {"backOut", ease::backOut},
    {"backInOut", ease::backInOut},
    {"elasticIn", ease::elasticIn},
    {"elasticOut", ease::elasticOut},
    {"elasticInOut", ease::elasticInOut},
    {"bounceIn", ease::bounceIn},
    {"bounceOut", ease::bounceOut},
    {"bounceInOut", ease::bounceInOut},
};

TEST(Ease, EveryEaseStartsAtZeroEndsAtOneAndIsFoundByName) {
    for (const auto& e : kAll) {
        SCOPED_TRACE(e.name);
        // A tween relies on these ends: 0 gives the start value and 1 the end value, even for
        // eases that leave the range in between.
        EXPECT_NEAR(e.fn(0.0), 0.0, 1e-12);
        EXPECT_NEAR(e.fn(1.0), 1.0, 1e-12);
        // Compares function pointers, so a name that leads to a different function with a similar
        // curve still fails.
        EXPECT_EQ(ease::byName(e.name), e.fn);
    }
    // Unknown and empty names give a null pointer, not a fallback ease.
    EXPECT_EQ(ease::byName("Strong.easeOut"), nullptr);
    EXPECT_EQ(ease::byName(""), nullptr);
}

TEST(Ease, SymmetricInOutEasesPassHalfwayAtHalfTime) {
    for (const auto& e : kAll) {
        const std::string name = e.name;
        // The name selects the cases: In and Out eases are lopsided and need not pass 0.5 at half
        // time.
        if (name.find("InOut") == std::string::npos) continue;
        SCOPED_TRACE(name);
        EXPECT_NEAR(e.fn(0.5), 0.5, 1e-12);
    }
}

struct MidValue {
    Ease fn;
    double t;
    double expected;
    const char* what;
};

// The values follow from the curve formulas. quadOut at 0.5 is 1 - 0.5 * 0.5 = 0.75, quadInOut at
// 0.25 is 2 * 0.25 * 0.25 = 0.125, and bounceIn mirrors bounceOut: 1 - 0.765625 = 0.234375.
TEST(Ease, KnownValuesInBetween) {
    const MidValue cases[] = {
        {ease::linear, 0.3, 0.3, "linear"},
        {ease::quadIn, 0.5, 0.25, "quadIn"},
        {ease::quadOut, 0.5, 0.75, "quadOut"},
        {ease::quadInOut, 0.25, 0.125, "quadInOut"},
        {ease::cubicIn, 0.5, 0.125, "cubicIn"},
        {ease::cubicOut, 0.5, 0.875, "cubicOut"},
        {ease::cubicInOut, 0.25, 0.0625, "cubicInOut"},
        {ease::quartOut, 0.5, 0.9375, "quartOut"},
        {ease::quintOut, 0.5, 0.96875, "quintOut"},
        {ease::strongOut, 0.5, 0.96875, "strongOut is quintic"},
        {ease::quintInOut, 0.25, 0.015625, "quintInOut"},
        {ease::sineIn, 0.5, 0.2928932188134524, "sineIn"},
        {ease::sineOut, 0.5, 0.7071067811865476, "sineOut"},
        {ease::expoIn, 0.5, 0.03125, "expoIn"},
        {ease::expoOut, 0.5, 0.96875, "expoOut"},
        {ease::circIn, 0.5, 0.1339745962155614, "circIn"},
        {ease::circOut, 0.5, 0.8660254037844386, "circOut"},
        {ease::backIn, 0.5, -0.0876975, "backIn dips below 0"},
        {ease::backOut, 0.5, 1.0876975, "backOut overshoots"},
        {ease::elasticIn, 0.5, -0.015625, "elasticIn"},
        {ease::elasticOut, 0.5, 1.015625, "elasticOut"},
        {ease::bounceOut, 0.5, 0.765625, "bounceOut"},
        {ease::bounceIn, 0.5, 0.234375, "bounceIn"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NEAR(c.fn(c.t), c.expected, 1e-9);
    }
}

TEST(Ease, DefaultEaseIsQuadraticEaseOut) {
    EXPECT_EQ(ease::defaultEase, ease::quadOut);
}

}  // namespace
