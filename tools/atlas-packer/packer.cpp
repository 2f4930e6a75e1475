/*
 * Turns a list of rendered pictures into one atlas page, a PNG with an XML file that says where
 * each picture lies, and checks a manifest against the atlases made this way. pack() loads and
 * measures the pictures, looks for a page size that holds them, copies them in and then writes
 * both files. The Sprite list carries each picture through these steps. Errors come back as false
 * with a message in error, and the first one ends the work, except that verifyTextures() gathers
 * the missing ids into one message.
 */
#include "packer.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <pugixml.hpp>
#include <set>
#include <sstream>

#define STB_RECT_PACK_IMPLEMENTATION
#include <stb/stb_rect_pack.h>

namespace atlas {
namespace {

namespace fs = std::filesystem;

// Frees the surface when its owner goes, which lets pack() return early at any step without
// cleaning up by hand.
struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using Surface = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

// One picture on its way into the page.
struct Sprite {
    // Borrowed from the inputs given to pack(), which must outlive the sprites.
    const Input* input = nullptr;
    Surface image;  // RGBA32, the whole rendered picture
    // The part of image that is copied: the whole picture, or its visible box when trimming.
    int trimX = 0, trimY = 0, width = 0, height = 0;
    // Where that part starts in the page, with the padding already stepped over.
    int x = 0, y = 0;
};

// Expects four bytes a pixel and coordinates inside the surface; neither is checked. Rows are
// found by pitch, since a row may take more bytes than its pixels need.
Uint32 pixelAt(const SDL_Surface* s, int x, int y) {
    return *reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch + x * 4);
}

void setPixel(SDL_Surface* s, int x, int y, Uint32 v) {
    *reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch + x * 4) = v;
}

Uint8 alphaOf(const SDL_Surface* s, Uint32 pixel) {
    Uint8 r, g, b, a;
    // Goes through the surface's format, so the place of alpha in the 32-bit value does not matter
    // here.
    SDL_GetRGBA(pixel, s->format, &r, &g, &b, &a);
    return a;
}

// Bounding box of the pixels that are not fully transparent; false when there are none.
bool opaqueBounds(const SDL_Surface* s, int& x0, int& y0, int& x1, int& y1) {
    // Starts inside out, so the first visible pixel sets all four edges. If there is none, x1
    // stays -1, which is what the result tests. The edges found are inclusive.
    x0 = s->w;
    y0 = s->h;
    x1 = -1;
    y1 = -1;
    for (int y = 0; y < s->h; ++y) {
        for (int x = 0; x < s->w; ++x) {
            if (alphaOf(s, pixelAt(s, x, y)) != 0) {
                x0 = std::min(x0, x);
                y0 = std::min(y0, y);
                x1 = std::max(x1, x);
                y1 = std::max(y1, y);
            }
        }
    }
    return x1 >= 0;
}

// Tries to place all sprites in a page of this size. Positions are written only when every one
// fits, so a failed try leaves the sprites unchanged and the caller can repeat it with a larger
// page.
bool tryPack(std::vector<Sprite>& sprites, int pageW, int pageH, int padding) {
    std::vector<stbrp_rect> rects(sprites.size());
    for (size_t i = 0; i < sprites.size(); ++i) {
        rects[i].id = static_cast<int>(i);
        // Padding is reserved on both sides: a 30x20 sprite with padding 2 asks for 34x24, and if
        // that lands at 0,0 the sprite itself starts at 2,2.
        rects[i].w = sprites[i].width + 2 * padding;
        rects[i].h = sprites[i].height + 2 * padding;
    }
    // One node for each column of the page is what stb_rect_pack needs to work with exact widths;
    // with fewer it may round them up.
    std::vector<stbrp_node> nodes(static_cast<size_t>(pageW));
    stbrp_context ctx;
    stbrp_init_target(&ctx, pageW, pageH, nodes.data(), static_cast<int>(nodes.size()));
    if (!stbrp_pack_rects(&ctx, rects.data(), static_cast<int>(rects.size()))) return false;
    for (const auto& r : rects) {
        sprites[static_cast<size_t>(r.id)].x = r.x + padding;
        sprites[static_cast<size_t>(r.id)].y = r.y + padding;
    }
    return true;
}

// Copies the sprite into the page and repeats its outermost pixels into the padding, so that
// linear filtering at a region's edge samples the region itself and never its neighbour.
void blit(const Sprite& sp, SDL_Surface* page, int padding) {
    // Runs past the sprite on each side while the clamp holds the source inside it. With height 10
    // and padding 2, y = -2 reads row 0 and y = 11 reads row 9.
    for (int y = -padding; y < sp.height + padding; ++y) {
        const int sy = sp.trimY + std::clamp(y, 0, sp.height - 1);
        for (int x = -padding; x < sp.width + padding; ++x) {
            const int sx = sp.trimX + std::clamp(x, 0, sp.width - 1);
            const int px = sp.x + x;
            const int py = sp.y + y;
            if (px < 0 || py < 0 || px >= page->w || py >= page->h) continue;
            setPixel(page, px, py, pixelAt(sp.image.get(), sx, sy));
        }
    }
}

// Smallest power of two that is not below v: 64 stays 64, 65 becomes 128.
int nextPow2(int v) {
    int p = 1;
    while (p < v) p <<= 1;
    return p;
}

}  // namespace

// Adds one input for each line of the form id, tab, png, tab, source. Entries read before a bad
// line stay in inputs, so the result has to be checked before they are used.
bool readInputList(const std::string& path, std::vector<Input>& inputs, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = "cannot read the input list " + path;
        return false;
    }
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        // Blank lines and lines starting with # are skipped but still counted, so that an error
        // names the line an editor shows.
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        Input input;
        // The source takes the rest of the line, further tabs included; a line that ends before it
        // is refused.
        if (!std::getline(fields, input.id, '\t') || !std::getline(fields, input.png, '\t') ||
            !std::getline(fields, input.source)) {
            error = path + ":" + std::to_string(lineNo) + ": expected id, png and source separated by tabs";
            return false;
        }
        inputs.push_back(std::move(input));
    }
    return true;
}

// Nothing is written until every picture has been loaded and placed, so bad input leaves the files
// of an earlier run as they were. All pictures stay in memory until the page is drawn.
bool pack(const Options& options, const std::vector<Input>& inputs, std::string& error) {
    if (inputs.empty()) {
        error = "atlas " + options.name + " has no pictures";
        return false;
    }
    const std::set<std::string> allowEmpty(options.allowEmpty.begin(), options.allowEmpty.end());
    std::set<std::string> seen;
    std::vector<Sprite> sprites;
    long long area = 0;
    int widest = 0, tallest = 0;
    for (const auto& input : inputs) {
        // insert() reports false in second when the id is already there. Ids become the names in
        // the XML, so two pictures must not share one.
        if (!seen.insert(input.id).second) {
            error = input.source + ": texture id '" + input.id + "' is given twice in atlas " + options.name;
            return false;
        }
        Surface raw(IMG_Load(input.png.c_str()));
        if (!raw) {
            error =
                input.source + ": the rendered picture " + input.png + " cannot be read: " + IMG_GetError();
            return false;
        }
        Sprite sp;
        // The loop variable is a reference, so this points at the element in inputs and not at a
        // copy that ends with the loop step.
        sp.input = &input;
        // Brings each source format to the four bytes a pixel that pixelAt() relies on.
        sp.image.reset(SDL_ConvertSurfaceFormat(raw.get(), SDL_PIXELFORMAT_RGBA32, 0));
        if (!sp.image || sp.image->w <= 0 || sp.image->h <= 0) {
            error = input.source + ": the rendered picture is empty";
            return false;
        }
        int x0, y0, x1, y1;
        const bool visible = opaqueBounds(sp.image.get(), x0, y0, x1, y1);
        if (!visible && !allowEmpty.count(input.id)) {
            error = input.source + ": renders as a fully transparent picture (broken or empty SVG?)";
            return false;
        }
        // A fully transparent picture that is allowed has no bounds to trim to, so it keeps its
        // full size.
        if (options.trim && visible) {
            sp.trimX = x0;
            sp.trimY = y0;
            // The bounds are inclusive, hence the + 1: columns 3 to 12 are 10 wide.
            sp.width = x1 - x0 + 1;
            sp.height = y1 - y0 + 1;
        } else {
            sp.width = sp.image->w;
            sp.height = sp.image->h;
        }
        const int pw = sp.width + 2 * options.padding;
        const int ph = sp.height + 2 * options.padding;
        // The padding counts too: with a limit of 2048 and padding 2, the largest side that passes
        // is 2044.
        if (pw > options.maxSize || ph > options.maxSize) {
            error = input.source + ": " + std::to_string(sp.width) + "x" + std::to_string(sp.height) +
                    " does not fit an atlas page of at most " + std::to_string(options.maxSize);
            return false;
        }
        // Widened before multiplying, because the sum over many large pictures can exceed an int.
        area += static_cast<long long>(pw) * ph;
        widest = std::max(widest, pw);
        tallest = std::max(tallest, ph);
        sprites.push_back(std::move(sp));
    }
    // The packer orders by height itself; a fixed input order by id keeps the output reproducible.
    std::stable_sort(sprites.begin(), sprites.end(),
                     [](const Sprite& a, const Sprite& b) { return a.input->id < b.input->id; });

    // Starts with the smallest power-of-two sides, at least 64, that hold the widest and the
    // tallest picture, then doubles the shorter side until the area could suffice. For a widest of
    // 100, a tallest of 50 and an area of 40000 it goes from 128x64 through 128x128 and 256x128 to
    // 256x256.
    int pageW = nextPow2(std::max(widest, 64));
    int pageH = nextPow2(std::max(tallest, 64));
    while (static_cast<long long>(pageW) * pageH < area) (pageW <= pageH ? pageW : pageH) *= 2;
    // Enough area does not mean that the rectangles fit, so each failed try enlarges the page and
    // places everything again.
    while (!tryPack(sprites, pageW, pageH, options.padding)) {
        if (pageW >= options.maxSize && pageH >= options.maxSize) {
            error = "atlas " + options.name + ": its pictures do not fit one page of " +
                    std::to_string(options.maxSize) + "x" + std::to_string(options.maxSize) +
                    "; move some of its SVG sources into another atlas folder";
            return false;
        }
        if (pageW <= pageH && pageW < options.maxSize)
            pageW *= 2;
        else if (pageH < options.maxSize)
            pageH *= 2;
        else
            pageW *= 2;
        // The limit need not be a power of two: with 1000, a side of 512 doubles to 1024 and is
        // cut to 1000.
        pageW = std::min(pageW, options.maxSize);
        pageH = std::min(pageH, options.maxSize);
    }

    Surface page(SDL_CreateRGBSurfaceWithFormat(0, pageW, pageH, 32, SDL_PIXELFORMAT_RGBA32));
    if (!page) {
        error = std::string("cannot allocate the atlas page: ") + SDL_GetError();
        return false;
    }
    // Zero is fully transparent, so the space between the sprites stays empty.
    SDL_FillRect(page.get(), nullptr, 0);
    for (const auto& sp : sprites) blit(sp, page.get(), options.padding);

    std::error_code ec;
    // A failure here does not throw; it shows up when the picture cannot be saved.
    fs::create_directories(options.outDir, ec);
    const std::string pngName = options.name + ".png";
    const std::string pngPath = (fs::path(options.outDir) / pngName).string();
    const std::string xmlPath = (fs::path(options.outDir) / (options.name + ".xml")).string();
    if (IMG_SavePNG(page.get(), pngPath.c_str()) != 0) {
        error = "cannot write " + pngPath + ": " + IMG_GetError();
        return false;
    }

    pugi::xml_document doc;
    auto root = doc.append_child("TextureAtlas");
    // Just the file name, as both files lie in the same folder. verifyTextures() compares it with
    // the names of the PNG files there.
    root.append_attribute("imagePath") = pngName.c_str();
    for (const auto& sp : sprites) {
        auto sub = root.append_child("SubTexture");
        sub.append_attribute("name") = sp.input->id.c_str();
        // Position and size leave out the padding, so the repeated edge pixels are not part of the
        // region.
        sub.append_attribute("x") = sp.x;
        sub.append_attribute("y") = sp.y;
        sub.append_attribute("width") = sp.width;
        sub.append_attribute("height") = sp.height;
        // Only a trimmed picture gets a frame. One of 64x64 whose visible part starts at 5,8 is
        // written with frameX -5, frameY -8 and a frame of 64x64.
        if (sp.width != sp.image->w || sp.height != sp.image->h) {
            // The frame places the trimmed region inside the picture's original size.
            sub.append_attribute("frameX") = -sp.trimX;
            sub.append_attribute("frameY") = -sp.trimY;
            sub.append_attribute("frameWidth") = sp.image->w;
            sub.append_attribute("frameHeight") = sp.image->h;
        }
    }
    if (!doc.save_file(xmlPath.c_str(), "  ")) {
        error = "cannot write " + xmlPath;
        return false;
    }
    return true;
}

// Checks that each entry in the manifest's [textures] group has a picture. An entry with a slash
// is a path below assetDir without its .png ending; any other is an id looked up among the names
// packed into atlases and the loose PNG files.
bool verifyTextures(const std::string& assetDir, const std::string& manifest, std::string& error) {
    std::ifstream in(manifest);
    if (!in) {
        error = "cannot read the manifest " + manifest;
        return false;
    }
    std::set<std::string> packaged;
    for (const char* folder : {"textures", "dynamic"}) {
        const fs::path dir = fs::path(assetDir) / folder;
        // A folder that does not exist adds no ids and is no error by itself.
        if (!fs::is_directory(dir)) continue;
        std::set<std::string> pages;
        for (const auto& entry : fs::directory_iterator(dir)) {
            if (entry.path().extension() != ".xml") continue;
            pugi::xml_document doc;
            if (!doc.load_file(entry.path().c_str())) continue;
            auto root = doc.child("TextureAtlas");
            pages.insert(root.attribute("imagePath").as_string());
            for (auto sub : root.children("SubTexture")) packaged.insert(sub.attribute("name").as_string());
        }
        // A second pass, because directory entries come in no fixed order and all page names must
        // be known first. A PNG that no atlas names as its page is a texture of its own, with its
        // file name as the id.
        for (const auto& entry : fs::directory_iterator(dir)) {
            if (entry.path().extension() == ".png" && !pages.count(entry.path().filename().string()))
                packaged.insert(entry.path().stem().string());
        }
    }
    std::string line, group, missing;
    int count = 0;
    while (std::getline(in, line)) {
        // Removes the carriage return of Windows line ends, which would otherwise become part of
        // the id.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        // A line starting with a bracket opens a group that lasts until the next such line;
        // entries of other groups are passed over.
        if (line.front() == '[') {
            group = line;
            continue;
        }
        if (group != "[textures]") continue;
        const bool isPath = line.find('/') != std::string::npos;
        const bool found =
            isPath ? fs::exists(fs::path(assetDir) / (line + ".png")) : packaged.count(line) > 0;
        if (!found) {
            // Collected instead of returned at once, so one run lists everything that is missing.
            missing += "\n  " + line + (isPath ? " (expected the file " + line + ".png)" : "");
            ++count;
        }
    }
    if (count > 0) {
        error = std::to_string(count) + " texture id(s) of " + manifest +
                " have no SVG source (add <id>.svg to an atlas folder under assets/src/textures):" + missing;
        return false;
    }
    return true;
}

}  // namespace atlas
