// The packaged atlases load, their regions are sound, nine-slice art stretches cleanly and the
// card parts line up when composed.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "AssetTestSupport.h"

namespace assets_test {
namespace {

class Atlases : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::is_directory(kAssetDir / "textures")) GTEST_SKIP() << "assets not baked in " << kAssetDir;
        std::vector<std::string> errors;
        regions_ = readAtlases(kAssetDir, errors);
        ASSERT_TRUE(errors.empty()) << errors.front();
        ASSERT_FALSE(regions_.empty());
    }
    SDL_Surface* page(const std::string& path) {
        auto it = pages_.find(path);
        if (it == pages_.end()) it = pages_.emplace(path, loadRgba(path)).first;
        return it->second.get();
    }
    std::map<std::string, Region> regions_;
    std::map<std::string, Surface> pages_;
};

TEST_F(Atlases, RegionsLieInsideTheirPagesWithoutOverlapping) {
    std::map<std::string, std::vector<std::pair<std::string, SDL_Rect>>> byPage;
    for (const auto& [id, r] : regions_) {
        SDL_Surface* p = page(r.page);
        ASSERT_NE(p, nullptr) << r.page;
        EXPECT_TRUE(r.rect.x >= 0 && r.rect.y >= 0 && r.rect.w > 0 && r.rect.h > 0 &&
                    r.rect.x + r.rect.w <= p->w && r.rect.y + r.rect.h <= p->h)
            << id << " lies outside " << r.page;
        // A trimmed region must sit inside its frame.
        EXPECT_TRUE(r.frameX <= 0 && r.frameY <= 0 && r.rect.w - r.frameX <= r.frameW &&
                    r.rect.h - r.frameY <= r.frameH)
            << id << " has a frame that does not hold it";
        byPage[r.page].emplace_back(id, r.rect);
    }
    for (const auto& [pagePath, rects] : byPage)
        for (size_t i = 0; i < rects.size(); ++i)
            for (size_t j = i + 1; j < rects.size(); ++j)
                EXPECT_FALSE(SDL_HasIntersection(&rects[i].second, &rects[j].second))
                    << rects[i].first << " overlaps " << rects[j].first;
}

// Largest step between neighbouring pixels of a region, along x (horizontal) or y.
int roughness(SDL_Surface* s, const SDL_Rect& area, bool alongX) {
    int worst = 0;
    const auto* px = static_cast<const Uint8*>(s->pixels);
    for (int y = area.y; y < area.y + area.h - (alongX ? 0 : 1); ++y) {
        for (int x = area.x; x < area.x + area.w - (alongX ? 1 : 0); ++x) {
            const Uint8* a = px + y * s->pitch + x * 4;
            const Uint8* b = alongX ? a + 4 : a + s->pitch;
            for (int c = 0; c < 4; ++c) worst = std::max(worst, std::abs(a[c] - b[c]));
        }
    }
    return worst;
}

TEST_F(Atlases, NineSliceTexturesStretchOnlyWhereTheArtIsSmooth) {
    std::ifstream in(kAssetSrc / "nine_slice.txt");
    std::string line;
    int checked = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string id;
        int gx, gy, gw, gh;
        ASSERT_TRUE(fields >> id >> gx >> gy >> gw >> gh) << line;
        SCOPED_TRACE(id);
        auto it = regions_.find(id);
        ASSERT_NE(it, regions_.end()) << "nine-slice texture not in any atlas";
        const Region& r = it->second;
        // Grids are in texture pixels of the whole picture: a trimmed region would shift them.
        ASSERT_EQ(r.frameW, r.rect.w);
        ASSERT_EQ(r.frameH, r.rect.h);
        ASSERT_LE(gx + gw, r.rect.w);
        ASSERT_LE(gy + gh, r.rect.h);
        SDL_Surface* p = page(r.page);
        ASSERT_NE(p, nullptr);
        // The middle columns are repeated sideways, the middle rows downwards: corners and
        // details must stay out of them, or they smear when the picture grows.
        const SDL_Rect columns{r.rect.x + gx, r.rect.y, gw, r.rect.h};
        const SDL_Rect rowsBand{r.rect.x, r.rect.y + gy, r.rect.w, gh};
        // A grid that spans the whole width or height has no caps on that axis: it only scales there.
        if (gw < r.rect.w) {
            EXPECT_LE(roughness(p, columns, true), 16) << "the stretched columns carry detail";
        }
        if (gh < r.rect.h) {
            EXPECT_LE(roughness(p, rowsBand, false), 16) << "the stretched rows carry detail";
        }
        ++checked;
    }
    EXPECT_GE(checked, 14);
}

TEST_F(Atlases, CardPartsShareTheSizesTheyAreComposedAt) {
    const auto size = [&](const std::string& id) {
        auto it = regions_.find(id);
        return it == regions_.end() ? std::pair{0, 0} : std::pair{it->second.frameW, it->second.frameH};
    };
    const auto face = size("cardFrontBg");
    ASSERT_GT(face.first, 0);
    EXPECT_EQ(size("cardBackBg"), face);
    EXPECT_NEAR(face.first / static_cast<double>(face.second), 0.69697, 0.005);
    // The value mark and the small suit mark are drawn at one place and one width.
    const auto mark = size("cardText_A");
    for (const char* v : {"_2", "_3", "_4", "_5", "_6", "_7", "_8", "_9", "_10", "_J", "_Q", "_K"})
        EXPECT_EQ(size(std::string("cardText") + v), mark) << v;
    for (const char* s : {"CLUB", "DIAMOND", "HEART", "SPADE"}) {
        EXPECT_EQ(size(std::string("suitSmall_") + s), mark) << s;
        EXPECT_GT(size(std::string("suitBig_") + s).first, 0) << s;
    }
    // The court picture, 76 % of the face's height, must leave the corner marks free.
    const auto court = size("cardFace_K");
    const double courtWidth = 0.76 * face.second * court.first / court.second;
    const double markRight = face.first * (0.05 + 0.9 * 0.02 + 0.9 * 0.18);
    EXPECT_LE(markRight, (face.first - courtWidth) / 2) << "the court picture covers the value marks";
}

}  // namespace
}  // namespace assets_test
