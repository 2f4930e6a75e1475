// Easing curves: each maps progress in [0, 1] to a ratio that is exactly 0 at 0 and exactly 1 at 1
// (back and elastic overshoot in between). Plain function pointers keep a tween's update cheap.
#pragma once

#include <string_view>

namespace tween {

using Ease = double (*)(double);

namespace ease {

double linear(double t);

double quadIn(double t);
double quadOut(double t);
double quadInOut(double t);
double cubicIn(double t);
double cubicOut(double t);
double cubicInOut(double t);
double quartIn(double t);
double quartOut(double t);
double quartInOut(double t);
double quintIn(double t);
double quintOut(double t);
double quintInOut(double t);
// "Strong" is the quintic curve under the name the app's designers use.
double strongIn(double t);
double strongOut(double t);
double strongInOut(double t);
double sineIn(double t);
double sineOut(double t);
double sineInOut(double t);
double expoIn(double t);
double expoOut(double t);
double expoInOut(double t);
double circIn(double t);
double circOut(double t);
double circInOut(double t);
// Overshoot 1.70158 (about 10 %).
double backIn(double t);
double backOut(double t);
double backInOut(double t);
// Amplitude 1, period 0.3 of the tween.
double elasticIn(double t);
double elasticOut(double t);
double elasticInOut(double t);
double bounceIn(double t);
double bounceOut(double t);
double bounceInOut(double t);

// The ease used when a tween names none: quadratic ease-out.
inline constexpr Ease defaultEase = quadOut;

// Looks an ease up by the name of its function above ("cubicInOut", "strongOut", "linear");
// nullptr for an unknown name, so data-driven tweens can fall back and log.
Ease byName(std::string_view name);

}  // namespace ease
}  // namespace tween
