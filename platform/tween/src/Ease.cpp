/*
 * Turns a progress value between 0 and 1 into the ratio a tween uses to blend from start to end.
 * Each curve runs from 0 to 1, though the back and elastic ones leave that range on the way. Where
 * a family has a plain ease-in formula, outOf and inOutOf derive the other two shapes from it;
 * bounce starts from its out curve instead. The functions keep no state, and byName turns a text
 * name into one of them.
 */
#include "tween/Ease.h"

#include <cmath>
#include <numbers>

namespace tween::ease {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kBack = 1.70158;
// inOutOf-style halving also halves the dip below zero, so the larger factor restores it: kBack
// dips to about -0.1, while 2.595 dips to about -0.2, which is -0.1 once halved.
constexpr double kBackInOut = kBack * 1.525;
constexpr double kElastic = 2.0 * kPi / 3.0;       // period 0.3
constexpr double kElasticInOut = 2.0 * kPi / 4.5;  // period 0.45 over the doubled half

// Built from an ease-in curve, so every family's out and in-out follow from one formula.
template <double (*In)(double)>
double outOf(double t) {
    // Runs the curve backwards and upside down: quadOut(0.25) is 1 - 0.75 * 0.75 = 0.4375.
    return 1.0 - In(1.0 - t);
}
template <double (*In)(double)>
double inOutOf(double t) {
    // Both halves meet at 0.5 when In(1) is 1. For quad, 0.25 gives 0.25 / 2 = 0.125 and 0.75
    // gives 1 - 0.125 = 0.875.
    return t < 0.5 ? In(2.0 * t) / 2.0 : 1.0 - In(2.0 - 2.0 * t) / 2.0;
}

double powIn2(double t) {
    return t * t;
}
double powIn3(double t) {
    return t * t * t;
}
double powIn4(double t) {
    return t * t * t * t;
}
double powIn5(double t) {
    return t * t * t * t * t;
}

}  // namespace

double linear(double t) {
    return t;
}

double quadIn(double t) {
    return powIn2(t);
}
double quadOut(double t) {
    return outOf<powIn2>(t);
}
double quadInOut(double t) {
    return inOutOf<powIn2>(t);
}
double cubicIn(double t) {
    return powIn3(t);
}
double cubicOut(double t) {
    return outOf<powIn3>(t);
}
double cubicInOut(double t) {
    return inOutOf<powIn3>(t);
}
double quartIn(double t) {
    return powIn4(t);
}
double quartOut(double t) {
    return outOf<powIn4>(t);
}
double quartInOut(double t) {
    return inOutOf<powIn4>(t);
}
double quintIn(double t) {
    return powIn5(t);
}
double quintOut(double t) {
    return outOf<powIn5>(t);
}
double quintInOut(double t) {
    return inOutOf<powIn5>(t);
}
double strongIn(double t) {
    return quintIn(t);
}
double strongOut(double t) {
    return quintOut(t);
}
double strongInOut(double t) {
    return quintInOut(t);
}

double sineIn(double t) {
    return 1.0 - std::cos(t * kPi / 2.0);
}
double sineOut(double t) {
    return std::sin(t * kPi / 2.0);
}
double sineInOut(double t) {
    return -(std::cos(kPi * t) - 1.0) / 2.0;
}

double expoIn(double t) {
    // The power alone would give 2^-10, about 0.001, at 0. The exact 0 also lets expoOut end on
    // exactly 1.
    return t <= 0.0 ? 0.0 : std::pow(2.0, 10.0 * t - 10.0);
}
double expoOut(double t) {
    return outOf<expoIn>(t);
}
double expoInOut(double t) {
    return inOutOf<expoIn>(t);
}

double circIn(double t) {
    // The clamp keeps sqrt from returning NaN if t goes past 1.
    return 1.0 - std::sqrt(std::max(0.0, 1.0 - t * t));
}
double circOut(double t) {
    return outOf<circIn>(t);
}
double circInOut(double t) {
    return inOutOf<circIn>(t);
}

double backIn(double t) {
    return (kBack + 1.0) * t * t * t - kBack * t * t;
}
double backOut(double t) {
    return outOf<backIn>(t);
}
double backInOut(double t) {
    // Splits like inOutOf, but needs its own curve because backIn is tied to kBack.
    auto in = [](double x) { return x * x * ((kBackInOut + 1.0) * x - kBackInOut); };
    return t < 0.5 ? in(2.0 * t) / 2.0 : 1.0 - in(2.0 - 2.0 * t) / 2.0;
}

double elasticIn(double t) {
    if (t <= 0.0) return 0.0;
    if (t >= 1.0) return 1.0;
    // The phase makes the wave meet the end point: at t = 1 the sine argument is -0.75 * kElastic
    // = -pi/2, so the result is 1.
    return -std::pow(2.0, 10.0 * t - 10.0) * std::sin((10.0 * t - 10.75) * kElastic);
}
double elasticOut(double t) {
    return outOf<elasticIn>(t);
}
double elasticInOut(double t) {
    if (t <= 0.0) return 0.0;
    if (t >= 1.0) return 1.0;
    // Both branches share this sine. At 0.5 the argument is -pi/2, so s is -1 and either branch
    // gives 0.5.
    const double s = std::sin((20.0 * t - 11.125) * kElasticInOut);
    return t < 0.5 ? -(std::pow(2.0, 20.0 * t - 10.0) * s) / 2.0
                   : std::pow(2.0, -20.0 * t + 10.0) * s / 2.0 + 1.0;
}

double bounceOut(double t) {
    constexpr double n = 7.5625;
    constexpr double d = 2.75;
    // Four parabolas with the same steepness. Since n is d squared, each one reaches 1 where it
    // hands over to the next: at t = 1/d the first gives 1 and the second gives 0.25 + 0.75.
    if (t < 1.0 / d) return n * t * t;
    if (t < 2.0 / d) {
        t -= 1.5 / d;
        return n * t * t + 0.75;
    }
    if (t < 2.5 / d) {
        t -= 2.25 / d;
        return n * t * t + 0.9375;
    }
    t -= 2.625 / d;
    return n * t * t + 0.984375;
}
double bounceIn(double t) {
    return 1.0 - bounceOut(1.0 - t);
}
double bounceInOut(double t) {
    return t < 0.5 ? (1.0 - bounceOut(1.0 - 2.0 * t)) / 2.0 : (1.0 + bounceOut(2.0 * t - 1.0)) / 2.0;
}

Ease byName(std::string_view name) {
    struct Entry {
        std::string_view name;
        Ease fn;
    };
    static constexpr Entry kEases[] = {
        {"linear", linear},
        {"quadIn", quadIn},
        {"quadOut", quadOut},
        {"quadInOut", quadInOut},
        {"cubicIn", cubicIn},
        {"cubicOut", cubicOut},
        {"cubicInOut", cubicInOut},
        {"quartIn", quartIn},
        {"quartOut", quartOut},
        {"quartInOut", quartInOut},
        {"quintIn", quintIn},
        {"quintOut", quintOut},
        {"quintInOut", quintInOut},
        {"strongIn", strongIn},
        {"strongOut", strongOut},
        {"strongInOut", strongInOut},
        {"sineIn", sineIn},
        {"sineOut", sineOut},
        {"sineInOut", sineInOut},
        {"expoIn", expoIn},
        {"expoOut", expoOut},
        {"expoInOut", expoInOut},
        {"circIn", circIn},
        {"circOut", circOut},
        {"circInOut", circInOut},
        {"backIn", backIn},
        {"backOut", backOut},
        {"backInOut", backInOut},
        {"elasticIn", elasticIn},
        {"elasticOut", elasticOut},
        {"elasticInOut", elasticInOut},
        {"bounceIn", bounceIn},
        {"bounceOut", bounceOut},
        {"bounceInOut", bounceInOut},
    };
    for (const auto& e : kEases)
        if (e.name == name) return e.fn;
    // An unknown name, or one in different case, gives null; Tween::make replaces a null ease with
    // the default.
    return nullptr;
}

}  // namespace tween::ease
