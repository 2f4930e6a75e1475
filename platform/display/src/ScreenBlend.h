// Blending straight into 32-bit pixels with blue in the low byte (ARGB8888 and RGB888 alike), for
// the software renderer's screen. SDL's blitter blends a fill pixel by pixel and a picture's own
// alpha under an alpha set on the copy without a fast path; these do the same arithmetic on four
// pixels at a time. Colours are not premultiplied: a channel takes (s * a + d * (255 - a)) / 255,
// rounded for a fill, rounded down for a copy (a: the pixel's alpha times the copy's), and the
// alpha channel a + d_alpha * (255 - a) / 255.
#pragma once
#include <cstddef>
#include <cstdint>

namespace display::screenblend {

// `rgb` over w x h pixels at `alpha`.
void fill(std::uint32_t* dst, int dstPitch, int w, int h, std::uint32_t rgb, std::uint8_t alpha);

// w x h pixels of `src` (with their own alpha) over `dst`, each pixel's alpha times `alpha`.
// Pitches in pixels.
void copy(std::uint32_t* dst, int dstPitch, const std::uint32_t* src, int srcPitch, int w, int h,
          std::uint8_t alpha);

// Pixels blended onto transparent black (colours times their alpha) back to plain colours. What
// lies under alpha 0 becomes transparent black.
void unpremultiply(std::uint32_t* px, std::size_t n);

}  // namespace display::screenblend
