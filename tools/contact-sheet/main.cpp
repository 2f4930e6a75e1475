// Writes one PNG that shows every packaged texture with its id, then the 52 cards composed from
// their parts exactly as the card view lays them out, so that art and layout can be checked by eye.
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <pugixml.hpp>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Draws the packaged textures and the composed cards onto one software canvas and saves it as a
// PNG. The folders are loaded twice: a first pass on a tiny renderer just counts the ids, since
// the canvas height depends on that count, and a second pass loads them again for the renderer
// that draws. Loading turns atlas entries and loose pictures into regions, which share page
// textures and are looked up by id. Drawing goes through one routine that places a trimmed region
// inside its full frame, so grid cells and card parts follow the same geometry. Textures must be
// destroyed before their renderer.
struct Region {
    std::string id;
    SDL_Texture* page = nullptr;  // owned by the sheet's page list
    SDL_Rect src{};
    int frameX = 0, frameY = 0, frameW = 0, frameH = 0;  // the untrimmed picture
};

// Owns the textures in pages; regions merely point at them. order holds the same ids as regions,
// in loading order, because the map alone would give them sorted by id.
struct Sheet {
    SDL_Renderer* renderer = nullptr;
    TTF_Font* font = nullptr;
    std::vector<SDL_Texture*> pages;
    std::map<std::string, Region> regions;
    std::vector<std::string> order;
};

int toInt(const pugi::xml_node& n, const char* name, int fallback) {
    auto a = n.attribute(name);
    return a ? a.as_int(fallback) : fallback;
}

// Returns null when the picture cannot be loaded, and the callers then skip its regions. A created
// texture is also put in pages, which is what main walks to destroy them.
SDL_Texture* loadPage(Sheet& sheet, const fs::path& png) {
    SDL_Surface* s = IMG_Load(png.c_str());
    if (!s) {
        std::fprintf(stderr, "warning: cannot read %s: %s\n", png.c_str(), IMG_GetError());
        return nullptr;
    }
    SDL_Texture* t = SDL_CreateTextureFromSurface(sheet.renderer, s);
    SDL_FreeSurface(s);
    if (t) {
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
        sheet.pages.push_back(t);
    }
    return t;
}

// The first region with an id wins. A later duplicate is dropped before it reaches order, so the
// grid has no repeated cell and the count matches the map.
void addRegion(Sheet& sheet, Region r) {
    if (sheet.regions.count(r.id)) return;
    sheet.order.push_back(r.id);
    sheet.regions.emplace(r.id, std::move(r));
}

// Works in two passes: atlas descriptors first, then loose PNG files. The prefix goes on loose
// pictures only; atlas regions keep the name from the descriptor. A folder that does not exist
// adds nothing.
void loadFolder(Sheet& sheet, const fs::path& dir, const std::string& prefix) {
    if (!fs::is_directory(dir)) return;
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(dir)) files.push_back(e.path());
    // Directory iteration has no defined order. Sorting keeps the sheet layout stable and decides
    // which duplicate id comes first.
    std::sort(files.begin(), files.end());
    std::set<std::string> pageNames;
    for (const auto& f : files) {
        if (f.extension() != ".xml") continue;
        pugi::xml_document doc;
        if (!doc.load_file(f.c_str())) {
            std::fprintf(stderr, "warning: %s is not a readable atlas\n", f.c_str());
            continue;
        }
        auto root = doc.child("TextureAtlas");
        const std::string image = root.attribute("imagePath").as_string();
        // Noted before the page is loaded, so that the second pass does not show an atlas page as
        // a texture of its own, even when loading it here failed.
        pageNames.insert(image);
        SDL_Texture* page = loadPage(sheet, dir / image);
        if (!page) continue;
        for (auto sub : root.children("SubTexture")) {
            Region r;
            r.id = sub.attribute("name").as_string();
            r.page = page;
            r.src = {toInt(sub, "x", 0), toInt(sub, "y", 0), toInt(sub, "width", 0), toInt(sub, "height", 0)};
            r.frameX = toInt(sub, "frameX", 0);
            r.frameY = toInt(sub, "frameY", 0);
            // An untrimmed entry has no frame attributes, so its frame becomes the region itself
            // at offset 0.
            r.frameW = toInt(sub, "frameWidth", r.src.w);
            r.frameH = toInt(sub, "frameHeight", r.src.h);
            // Zero sizes are kept out here because draw and heightAt divide by the frame sides.
            if (r.src.w > 0 && r.src.h > 0 && r.frameW > 0 && r.frameH > 0) addRegion(sheet, r);
        }
    }
    for (const auto& f : files) {
        if (f.extension() != ".png" || pageNames.count(f.filename().string())) continue;
        SDL_Texture* page = loadPage(sheet, f);
        if (!page) continue;
        Region r;
        r.id = prefix + f.stem().string();
        r.page = page;
        SDL_QueryTexture(page, nullptr, nullptr, &r.src.w, &r.src.h);
        r.frameW = r.src.w;
        r.frameH = r.src.h;
        addRegion(sheet, r);
    }
}

// Draws a region into dst (its full frame maps onto dst), optionally tinted and turned by 180°.
void draw(Sheet& sheet, const Region& r, SDL_FRect dst, SDL_Color tint = {255, 255, 255, 255},
          bool halfTurn = false) {
    // The scale comes from the frame, not from the trimmed part. With a frame 100 wide drawn 50
    // wide, sx is 0.5; a part 60 wide with frameX -10 then starts 5 pixels inside dst and is 30
    // wide. Offsets are negative when the border was cut at the left or top.
    const float sx = dst.w / static_cast<float>(r.frameW);
    const float sy = dst.h / static_cast<float>(r.frameH);
    SDL_FRect part{dst.x - r.frameX * sx, dst.y - r.frameY * sy, r.src.w * sx, r.src.h * sy};
    if (halfTurn) {  // turning about the frame's centre moves the trimmed part to the mirrored place
        // Continuing that example, the part moves from 5 to 50 - 5 - 30 = 15 pixels inside dst,
        // which leaves the 5 pixel gap on the other side. The copy below then turns the part about
        // its own centre.
        part.x = dst.x + dst.w - (part.x - dst.x) - part.w;
        part.y = dst.y + dst.h - (part.y - dst.y) - part.h;
    }
    SDL_SetTextureColorMod(r.page, tint.r, tint.g, tint.b);
    SDL_RenderCopyExF(sheet.renderer, r.page, &r.src, &part, halfTurn ? 180.0 : 0.0, nullptr, SDL_FLIP_NONE);
    // The colour belongs to the page texture, which other regions share, so it goes back to white
    // or the next region drawn from that page would be tinted too.
    SDL_SetTextureColorMod(r.page, 255, 255, 255);
}

// Centres the text within maxW and cuts off what does not fit on the right. With maxW 160, a text
// 60 wide starts at x + 50, while one 200 wide starts at x and shows its first 160 pixels.
void label(Sheet& sheet, const std::string& text, int x, int y, int maxW, SDL_Color color) {
    if (!sheet.font || text.empty()) return;
    SDL_Surface* s = TTF_RenderUTF8_Blended(sheet.font, text.c_str(), color);
    if (!s) return;
    SDL_Texture* t = SDL_CreateTextureFromSurface(sheet.renderer, s);
    const int w = std::min(s->w, maxW);
    SDL_Rect src{0, 0, w, s->h};
    SDL_Rect dst{x + (maxW - w) / 2, y, w, s->h};
    SDL_RenderCopy(sheet.renderer, t, &src, &dst);
    SDL_DestroyTexture(t);
    SDL_FreeSurface(s);
}

// Puts a grey pattern behind a texture so that its transparent parts show. Squares are counted
// from the area's own corner, and those at the right and bottom edges are cut to stay inside it.
void checker(SDL_Renderer* ren, SDL_Rect area) {
    for (int y = area.y; y < area.y + area.h; y += 10) {
        for (int x = area.x; x < area.x + area.w; x += 10) {
            const bool dark = ((x - area.x) / 10 + (y - area.y) / 10) % 2 == 0;
            SDL_SetRenderDrawColor(ren, dark ? 70 : 90, dark ? 70 : 90, dark ? 70 : 90, 255);
            SDL_Rect c{x, y, std::min(10, area.x + area.w - x), std::min(10, area.y + area.h - y)};
            SDL_RenderFillRect(ren, &c);
        }
    }
}

// Returns null for an unknown id. The pointer stays valid while the region is in the map, since
// std::map does not move its elements on insertion.
const Region* find(const Sheet& sheet, const std::string& id) {
    auto it = sheet.regions.find(id);
    return it == sheet.regions.end() ? nullptr : &it->second;
}

// Height of a picture drawn at width w, keeping its aspect.
float heightAt(const Region& r, float w) {
    return w * r.frameH / static_cast<float>(r.frameW);
}

// One card face: background, value and suit marks in two opposite corners, court or big suit.
void drawCard(Sheet& sheet, const std::string& suit, const std::string& value, SDL_FRect face) {
    // A part that is missing is left out and the rest of the card is still drawn, so a gap on the
    // sheet points to the missing id.
    if (const Region* bg = find(sheet, "cardFrontBg")) draw(sheet, *bg, face);
    const SDL_FRect inner{face.x + face.w * 0.05f, face.y + face.h * 0.05f, face.w * 0.9f, face.h * 0.9f};
    const bool black = suit == "CLUB" || suit == "SPADE";
    // The tint multiplies the picture's colours: black turns the value mark black and keeps its
    // alpha, white leaves it as painted. The suit mark is never tinted.
    const SDL_Color tint = black ? SDL_Color{0, 0, 0, 255} : SDL_Color{255, 255, 255, 255};
    const float markW = inner.w * 0.18f;
    const float x1 = inner.x + inner.w * 0.02f, y1 = inner.y + inner.h * 0.02f;
    const float x2 = inner.x + inner.w * 0.98f, y2 = inner.y + inner.h * 0.98f;
    // Both marks are anchored at the same corner point and y does not advance between them, so any
    // offset between value and suit must come from the empty space in their frames.
    for (const auto& [id, tinted] :
         {std::pair{"cardText" + value, true}, std::pair{"suitSmall_" + suit, false}}) {
        const Region* r = find(sheet, id);
        if (!r) continue;
        const float h = heightAt(*r, markW);
        draw(sheet, *r, {x1, y1, markW, h}, tinted ? tint : SDL_Color{255, 255, 255, 255});
        // Turned by half a turn about its own corner at (98 %, 98 %): it extends up and to the left.
        draw(sheet, *r, {x2 - markW, y2 - h, markW, h}, tinted ? tint : SDL_Color{255, 255, 255, 255}, true);
    }
    const bool court = value == "_J" || value == "_Q" || value == "_K";
    // The value carries its underscore, so "_Q" gives "cardFace_Q". An ace is not a court card and
    // gets the big suit like the number cards.
    const Region* mid = find(sheet, court ? "cardFace" + value : "suitBig_" + suit);
    if (mid) {
        // On a face 220 high a court picture is about 167 high and a big suit about 92. The width
        // follows from the frame's aspect, and the result is centred.
        const float h = face.h * (court ? 0.76f : 0.42f);
        const float w = h * mid->frameW / static_cast<float>(mid->frameH);
        draw(sheet, *mid, {face.x + (face.w - w) / 2, face.y + (face.h - h) / 2, w, h});
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::string assets, out, fontPath;
    SDL_Rect crop{0, 0, 0, 0};  // --crop x,y,w,h writes only that part (to look at a detail)
    // Arguments are read as pairs of name and value. A last name without a value is not read, and
    // a pair with an unknown name is passed over.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--assets")
            assets = argv[i + 1];
        else if (a == "--out")
            out = argv[i + 1];
        else if (a == "--font")
            fontPath = argv[i + 1];
        else if (a == "--crop" &&
                 std::sscanf(argv[i + 1], "%d,%d,%d,%d", &crop.x, &crop.y, &crop.w, &crop.h) != 4)
            crop = {0, 0, 0, 0};
    }
    if (assets.empty() || out.empty()) {
        std::fprintf(stderr,
                     "usage: contact-sheet --assets DIR --out FILE.png [--font FILE] [--crop X,Y,W,H]\n");
        return 2;
    }
    if (fontPath.empty()) fontPath = (fs::path(assets) / "fonts" / "MyriadBoldCond.ttf").string();
    // No SDL subsystem is requested, because drawing goes into a surface in memory and no window
    // is opened.
    if (SDL_Init(0) != 0 || TTF_Init() != 0 || (IMG_Init(IMG_INIT_PNG) & IMG_INIT_PNG) == 0) {
        std::fprintf(stderr, "error: SDL start-up failed: %s\n", SDL_GetError());
        return 1;
    }

    constexpr int kCols = 18, kCell = 160, kLabel = 22, kPad = 8;
    constexpr int kCardH = 220;
    const int cardW = static_cast<int>(kCardH * 0.69697f);
    // Size the sheet from a first count of the ids.
    Sheet probe;
    // Textures need a renderer to be created, so this small surface carries one for the counting
    // pass. Nothing is drawn on it.
    SDL_Surface* scratch = SDL_CreateRGBSurfaceWithFormat(0, 8, 8, 32, SDL_PIXELFORMAT_RGBA32);
    probe.renderer = SDL_CreateSoftwareRenderer(scratch);
    size_t count = 0;
    // These calls must match the second loading below, or the canvas would be sized for a
    // different number of ids.
    for (const char* folder : {"textures", "dynamic"}) loadFolder(probe, fs::path(assets) / folder, "");
    loadFolder(probe, fs::path(assets) / "Assets" / "gifts", "Assets/gifts/");
    count = probe.order.size();
    for (auto* t : probe.pages) SDL_DestroyTexture(t);
    SDL_DestroyRenderer(probe.renderer);
    SDL_FreeSurface(scratch);
    if (count == 0) {
        std::fprintf(stderr, "error: no textures under %s\n", assets.c_str());
        return 1;
    }

    // Rounds up to whole rows: 18 ids give 1 row, 19 give 2.
    const int rows = static_cast<int>((count + kCols - 1) / kCols);
    const int width = kCols * (kCell + kPad) + kPad;
    // Two rows give 2 * 190 + 24 + 30 = 434. The extra space holds the heading, which is drawn 28
    // pixels above the cards.
    const int cardsTop = rows * (kCell + kLabel + kPad) + 3 * kPad + 30;
    const int height = cardsTop + 4 * (kCardH + kPad) + kPad + 40;
    SDL_Surface* canvas = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    Sheet sheet;
    sheet.renderer = SDL_CreateSoftwareRenderer(canvas);
    // SDL reads this hint when a texture is created, so it has to be set before the folders are
    // loaded.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    SDL_SetRenderDrawBlendMode(sheet.renderer, SDL_BLENDMODE_BLEND);
    sheet.font = TTF_OpenFont(fontPath.c_str(), 14);
    if (!sheet.font)
        std::fprintf(stderr, "warning: no label font (%s); ids are not written\n", fontPath.c_str());
    for (const char* folder : {"textures", "dynamic"}) loadFolder(sheet, fs::path(assets) / folder, "");
    loadFolder(sheet, fs::path(assets) / "Assets" / "gifts", "Assets/gifts/");

    SDL_SetRenderDrawColor(sheet.renderer, 30, 30, 34, 255);
    SDL_RenderClear(sheet.renderer);
    for (size_t i = 0; i < sheet.order.size(); ++i) {
        const Region& r = sheet.regions.at(sheet.order[i]);
        // Index 20 falls in column 2 of row 1, which puts the cell at x = 8 + 2 * 168 = 344 and y
        // = 8 + 190 = 198.
        const int cx = kPad + static_cast<int>(i % kCols) * (kCell + kPad);
        const int cy = kPad + static_cast<int>(i / kCols) * (kCell + kLabel + kPad);
        checker(sheet.renderer, {cx, cy, kCell, kCell});
        // Large pictures shrink to fit and small ones keep their size. A 320x80 frame gets scale
        // 0.5 and is drawn 160x40, 60 pixels below the cell's top.
        const float scale = std::min(
            1.0f, std::min(kCell / static_cast<float>(r.frameW), kCell / static_cast<float>(r.frameH)));
        const float w = r.frameW * scale, h = r.frameH * scale;
        draw(sheet, r, {cx + (kCell - w) / 2, cy + (kCell - h) / 2, w, h});
        label(sheet, r.id + " " + std::to_string(r.frameW) + "x" + std::to_string(r.frameH), cx,
              cy + kCell + 2, kCell, {235, 235, 235, 255});
    }

    label(sheet, "The 52 cards as the card view composes them", 0, cardsTop - 28, width, {255, 216, 32, 255});
    const char* suits[] = {"CLUB", "DIAMOND", "HEART", "SPADE"};
    const char* values[] = {"_2", "_3", "_4", "_5", "_6", "_7", "_8", "_9", "_10", "_J", "_Q", "_K", "_A"};
    SDL_SetRenderDrawColor(sheet.renderer, 14, 82, 38, 255);
    SDL_Rect felt{0, cardsTop - 4, width, 4 * (kCardH + kPad) + kPad};
    SDL_RenderFillRect(sheet.renderer, &felt);
    for (int s = 0; s < 4; ++s) {
        for (int v = 0; v < 13; ++v) {
            const float x = kPad + v * (cardW + kPad);
            const float y = cardsTop + s * (kCardH + kPad);
            drawCard(sheet, suits[s], values[v],
                     {x, y, static_cast<float>(cardW), static_cast<float>(kCardH)});
        }
    }
    // The back takes a fourteenth column beside the first row of cards. It starts at x = 8 + 13 *
    // 161 = 2101, which fits in the sheet width of 3032.
    if (const Region* back = find(sheet, "cardBackBg"))
        draw(sheet, *back,
             {static_cast<float>(kPad + 13 * (cardW + kPad)), static_cast<float>(cardsTop),
              static_cast<float>(cardW), static_cast<float>(kCardH)});

    // SDL may hold draw calls in a queue, so the canvas is complete only after this call and must
    // not be read before it.
    SDL_RenderPresent(sheet.renderer);
    SDL_Surface* result = canvas;
    // Without a usable crop both sides are zero and the whole canvas is saved.
    if (crop.w > 0 && crop.h > 0) {
        result = SDL_CreateRGBSurfaceWithFormat(0, crop.w, crop.h, 32, SDL_PIXELFORMAT_RGBA32);
        // Copies the pixels with their alpha as they are, instead of blending them onto the new,
        // transparent surface.
        SDL_SetSurfaceBlendMode(canvas, SDL_BLENDMODE_NONE);
        SDL_BlitSurface(canvas, &crop, result, nullptr);
    }
    const int rc = IMG_SavePNG(result, out.c_str());
    if (result != canvas) SDL_FreeSurface(result);
    if (rc != 0) std::fprintf(stderr, "error: cannot write %s: %s\n", out.c_str(), IMG_GetError());
    // Destroying a renderer also frees its textures, so they have to go first. The font likewise
    // has to be closed before TTF_Quit.
    for (auto* t : sheet.pages) SDL_DestroyTexture(t);
    if (sheet.font) TTF_CloseFont(sheet.font);
    SDL_DestroyRenderer(sheet.renderer);
    SDL_FreeSurface(canvas);
    TTF_Quit();
    IMG_Quit();
    SDL_Quit();
    return rc == 0 ? 0 : 1;
}
