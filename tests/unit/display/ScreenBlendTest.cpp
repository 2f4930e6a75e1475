#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "ScreenBlend.h"

namespace {

using display::screenblend::copy;
using display::screenblend::fill;

std::uint32_t channel(std::uint32_t p, int shift) {
    return (p >> shift) & 255;
}

// The formulas, one pixel at a time: a fill rounds, a copy rounds down; the alpha channel takes
// the source as opaque.
std::uint32_t expectedFill(std::uint32_t rgb, std::uint32_t d, std::uint32_t a) {
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        std::uint32_t s = shift == 24 ? 255 : channel(rgb, shift);
        out |= ((2 * (s * a + channel(d, shift) * (255 - a)) + 255) / 510) << shift;
    }
    return out;
}

std::uint32_t expectedCopy(std::uint32_t s, std::uint32_t d, std::uint32_t alpha) {
    const std::uint32_t a = alpha == 255 ? s >> 24 : (s >> 24) * alpha / 255;
    if (a == 0) return d;
    if (a == 255) return s;
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        std::uint32_t sc = shift == 24 ? 255 : channel(s, shift);
        out |= ((sc * a + channel(d, shift) * (255 - a)) / 255) << shift;
    }
    return out;
}

}  // namespace

// Four pixels are blended at a time: every width leaves its own tail, and the pixels past a row's
// width (the rest of the pitch) must stay as they are.
TEST(ScreenBlend, FillsAndCopiesEveryPixelByTheFormulaAtAnyWidth) {
    std::mt19937 rng(7);
    constexpr int pitch = 13, rows = 3;
    for (std::uint32_t alpha : {0u, 1u, 77u, 128u, 254u, 255u})
        for (int w = 1; w <= 10; ++w) {
            SCOPED_TRACE(testing::Message() << "alpha " << alpha << ", width " << w);
            std::vector<std::uint32_t> dst(pitch * rows), src(pitch * rows);
            for (auto& p : dst) p = rng();
            for (std::size_t i = 0; i < src.size(); ++i) {
                // Runs of opaque and of empty pixels as well as mixed ones: the four-pixel steps
                // take shortcuts for the first two.
                std::uint32_t a = i % 11 < 4 ? 255 : i % 11 < 7 ? 0 : rng() & 255;
                src[i] = (a << 24) | (rng() & 0xFFFFFF);
            }
            const std::uint32_t rgb = rng() & 0xFFFFFF;
            auto filled = dst, copied = dst;
            fill(filled.data(), pitch, w, rows, rgb, static_cast<std::uint8_t>(alpha));
            copy(copied.data(), pitch, src.data(), pitch, w, rows, static_cast<std::uint8_t>(alpha));
            int wrongFill = 0, wrongCopy = 0;
            for (int y = 0; y < rows; ++y)
                for (int x = 0; x < pitch; ++x) {
                    const std::size_t i = static_cast<std::size_t>(y) * pitch + x;
                    const bool inside = x < w;
                    wrongFill += filled[i] != (inside ? expectedFill(rgb, dst[i], alpha) : dst[i]);
                    wrongCopy += copied[i] != (inside ? expectedCopy(src[i], dst[i], alpha) : dst[i]);
                }
            EXPECT_EQ(wrongFill, 0);
            EXPECT_EQ(wrongCopy, 0);
        }
}
