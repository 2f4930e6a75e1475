#include "ScreenBlend.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace display::screenblend {

namespace {

// v / 255 rounded, for v up to 255 * 255.
inline std::uint32_t div255(std::uint32_t v) {
    v += 128;
    return (v + (v >> 8)) >> 8;
}

// v / 255 rounded down, for v up to 255 * 255.
inline std::uint32_t floor255(std::uint32_t v) {
    return (v + 1 + (v >> 8)) >> 8;
}

// The blend of one pixel, each channel divided by `div`: rounded for a fill, as SDL's fill is within
// a level; rounded down for a copy, as SDL's blended copy with an alpha set on it rounds (it rounds
// down the two products apart: at most a level below this).
template <std::uint32_t (*div)(std::uint32_t)>
inline std::uint32_t blendPixel(std::uint32_t s, std::uint32_t d, std::uint32_t a) {
    const std::uint32_t ia = 255 - a;
    std::uint32_t out = div(255 * a + (d >> 24) * ia) << 24;
    for (int shift = 0; shift < 24; shift += 8)
        out |= div(((s >> shift) & 255) * a + ((d >> shift) & 255) * ia) << shift;
    return out;
}

#if defined(__SSE2__)
inline __m128i div255x8(__m128i v) {
    v = _mm_add_epi16(v, _mm_set1_epi16(128));
    return _mm_srli_epi16(_mm_add_epi16(v, _mm_srli_epi16(v, 8)), 8);
}

inline __m128i floor255x8(__m128i v) {
    return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(v, _mm_set1_epi16(1)), _mm_srli_epi16(v, 8)), 8);
}

// Two pixels widened to 16 bits a channel: blendPixel<floor255>, a broadcast over each pixel's channels.
inline __m128i copy2(__m128i s16, __m128i d16, __m128i a16) {
    const __m128i ia = _mm_sub_epi16(_mm_set1_epi16(255), a16);
    return floor255x8(_mm_add_epi16(_mm_mullo_epi16(s16, a16), _mm_mullo_epi16(d16, ia)));
}
#endif

}  // namespace

void fill(std::uint32_t* dst, int dstPitch, int w, int h, std::uint32_t rgb, std::uint8_t alpha) {
    if (w <= 0 || h <= 0 || alpha == 0) return;
    const std::uint32_t s = rgb | 0xFF000000u;
    if (alpha == 255) {
        for (int y = 0; y < h; ++y) {
            std::uint32_t* row = dst + static_cast<std::ptrdiff_t>(y) * dstPitch;
            for (int x = 0; x < w; ++x) row[x] = s;
        }
        return;
    }
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i s16 = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(s)), zero);
    const __m128i a16 = _mm_set1_epi16(alpha);
    const __m128i sa = _mm_mullo_epi16(s16, a16);
    const __m128i ia = _mm_set1_epi16(static_cast<short>(255 - alpha));
#endif
    for (int y = 0; y < h; ++y) {
        std::uint32_t* row = dst + static_cast<std::ptrdiff_t>(y) * dstPitch;
        int x = 0;
#if defined(__SSE2__)
        for (; x + 4 <= w; x += 4) {
            __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
            __m128i lo = div255x8(_mm_add_epi16(sa, _mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), ia)));
            __m128i hi = div255x8(_mm_add_epi16(sa, _mm_mullo_epi16(_mm_unpackhi_epi8(d, zero), ia)));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), _mm_packus_epi16(lo, hi));
        }
#endif
        for (; x < w; ++x) row[x] = blendPixel<div255>(s, row[x], alpha);
    }
}

void copy(std::uint32_t* dst, int dstPitch, const std::uint32_t* src, int srcPitch, int w, int h,
          std::uint8_t alpha) {
    if (w <= 0 || h <= 0 || alpha == 0) return;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i amask = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    // 255 in each pixel's alpha channel once widened: the source counts as opaque there, so the
    // result's alpha is a + d_alpha * (255 - a) / 255.
    const __m128i alphaLanes = _mm_set_epi16(255, 0, 0, 0, 255, 0, 0, 0);
    const __m128i mod = _mm_set1_epi16(alpha);
#endif
    for (int y = 0; y < h; ++y) {
        std::uint32_t* out = dst + static_cast<std::ptrdiff_t>(y) * dstPitch;
        const std::uint32_t* in = src + static_cast<std::ptrdiff_t>(y) * srcPitch;
        int x = 0;
#if defined(__SSE2__)
        for (; x + 4 <= w; x += 4) {
            const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x));
            const __m128i sa = _mm_and_si128(s, amask);
            if (_mm_movemask_epi8(_mm_cmpeq_epi32(sa, zero)) == 0xFFFF) continue;
            if (alpha == 255 && _mm_movemask_epi8(_mm_cmpeq_epi32(sa, amask)) == 0xFFFF) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), s);
                continue;
            }
            const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + x));
            // Each pixel's alpha (times the copy's) in both halves of its 32 bits, then over its
            // four channels.
            __m128i a = _mm_srli_epi32(s, 24);
            if (alpha != 255) a = floor255x8(_mm_mullo_epi16(a, mod));
            a = _mm_or_si128(a, _mm_slli_epi32(a, 16));
            const __m128i lo = copy2(_mm_or_si128(_mm_unpacklo_epi8(s, zero), alphaLanes),
                                     _mm_unpacklo_epi8(d, zero), _mm_unpacklo_epi32(a, a));
            const __m128i hi = copy2(_mm_or_si128(_mm_unpackhi_epi8(s, zero), alphaLanes),
                                     _mm_unpackhi_epi8(d, zero), _mm_unpackhi_epi32(a, a));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(lo, hi));
        }
#endif
        for (; x < w; ++x) {
            const std::uint32_t s = in[x];
            const std::uint32_t a = alpha == 255 ? s >> 24 : floor255((s >> 24) * alpha);
            if (a == 0) continue;
            out[x] = a == 255 ? s : blendPixel<floor255>(s, out[x], a);
        }
    }
}

void unpremultiply(std::uint32_t* px, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t p = px[i], a = p >> 24;
        if (a == 255) continue;
        if (a == 0) {
            px[i] = 0;
            continue;
        }
        // SDL's blend onto an empty pixel keeps c * a / 256, rounded down.
        std::uint32_t out = a << 24;
        for (int shift = 0; shift < 24; shift += 8) {
            const std::uint32_t c = ((((p >> shift) & 255) << 8) + a / 2) / a;
            out |= (c > 255 ? 255 : c) << shift;
        }
        px[i] = out;
    }
}

}  // namespace display::screenblend
