/*
 * Reads an XML atlas description and gives named textures cut from one page image. Loading goes
 * from the XML to the page beside it, then to parsing against the page's real size, and finally to
 * one region texture per accepted entry. A faulty entry is logged and skipped without failing the
 * whole atlas. Descriptors stay in page pixels until a region is added, where they become points.
 * All regions share the page's pixels.
 */
#include "display/TextureAtlas.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <pugixml.hpp>

#include "Log.h"

namespace display {

namespace {

// Returns true only if a number was stored. The whole value must parse, so "12px" is bad, as is
// anything beyond a million either way. A missing optional attribute leaves both out and bad
// untouched. The flag is only ever raised, so one flag can gather the result of several calls.
bool readNumber(const pugi::xml_node& n, const char* name, float& out, bool required, bool& bad) {
    pugi::xml_attribute a = n.attribute(name);
    if (!a) {
        if (required) bad = true;
        return false;
    }
    const char* s = a.value();
    char* end = nullptr;
    double v = std::strtod(s, &end);
    if (end == s || *end != '\0' || !std::isfinite(v) || std::fabs(v) > 1e6) {
        bad = true;
        return false;
    }
    out = static_cast<float>(v);
    return true;
}

}  // namespace

// Fails only when the root element is missing; true may still come with no regions. Results are
// appended to out, which is not cleared. A page size of 0 turns off the bounds check for that
// axis.
bool TextureAtlas::parse(const pugi::xml_document& doc, const std::string& source,
                         std::vector<AtlasRegion>& out, std::string* imagePath, int pageW, int pageH) {
    pugi::xml_node root = doc.child("TextureAtlas");
    if (!root) {
        logLine("atlas \"" + source + "\": the root element is not TextureAtlas");
        return false;
    }
    if (imagePath) *imagePath = root.attribute("imagePath").value();
    int index = 0;
    for (pugi::xml_node n : root.children("SubTexture")) {
        // Counted before any skip, so logged numbers match positions in the document, starting at
        // 1.
        ++index;
        AtlasRegion r;
        r.name = n.attribute("name").value();
        std::string where = "atlas \"" + source + "\", SubTexture " + std::to_string(index);
        if (r.name.empty()) {
            logLine(where + ": no name; skipped");
            continue;
        }
        where += " \"" + r.name + "\"";
        bool bad = false;
        readNumber(n, "x", r.region.x, true, bad);
        readNumber(n, "y", r.region.y, true, bad);
        readNumber(n, "width", r.region.width, true, bad);
        readNumber(n, "height", r.region.height, true, bad);
        if (bad) {
            logLine(where + ": x, y, width and height must all be numbers; skipped");
            continue;
        }
        if (r.region.x < 0 || r.region.y < 0 || r.region.width <= 0 || r.region.height <= 0 ||
            (pageW > 0 && r.region.right() > pageW) || (pageH > 0 && r.region.bottom() > pageH)) {
            logLine(where + ": region outside the page; skipped");
            continue;
        }
        Rectangle f;
        bool anyFrame = false, frameBad = false;
        anyFrame |= readNumber(n, "frameX", f.x, false, frameBad);
        anyFrame |= readNumber(n, "frameY", f.y, false, frameBad);
        anyFrame |= readNumber(n, "frameWidth", f.width, false, frameBad);
        anyFrame |= readNumber(n, "frameHeight", f.height, false, frameBad);
        std::string rot = n.attribute("rotated").value();
        r.rotated = rot == "true" || rot == "1";
        if (frameBad) {
            logLine(where + ": frame values must be numbers; skipped");
            continue;
        }
        if (anyFrame) {
            // A turned region is shown with its sides swapped, so the frame is compared with the
            // swapped size.
            float shownW = r.rotated ? r.region.height : r.region.width;
            float shownH = r.rotated ? r.region.width : r.region.height;
            // Frame offsets are zero or negative. A 40x20 region with frame (-5, -3, 50, 26) fits,
            // since 5+40 is within 50 and 3+20 within 26. The same region marked rotated shows as
            // 20x40 and fails, since 3+40 exceeds 26. The half pixel tolerates rounding.
            if (f.width <= 0 || f.height <= 0 || f.x > 0 || f.y > 0 || -f.x + shownW > f.width + 0.5f ||
                -f.y + shownH > f.height + 0.5f) {
                logLine(where + ": frame does not hold the region; skipped");
                continue;
            }
            r.frame = f;
        }
        out.push_back(std::move(r));
    }
    return true;
}

TextureAtlas::TextureAtlas(TexturePtr page, const std::vector<AtlasRegion>& regions)
    : page_(std::move(page)) {
    for (const auto& r : regions) {
        // The check belongs here because addRegion replaces an existing name.
        if (regions_.count(r.name)) {
            logLine("atlas: region \"" + r.name + "\" appears twice; the first is kept");
            continue;
        }
        addRegion(r.name, r.region, r.frame, r.rotated);
    }
}

std::shared_ptr<TextureAtlas> TextureAtlas::fromFile(const std::string& xmlPath, float scale) {
    pugi::xml_document doc;
    pugi::xml_parse_result res = doc.load_file(xmlPath.c_str());
    if (!res) {
        logLine("atlas \"" + xmlPath + "\": " + res.description());
        return nullptr;
    }
    pugi::xml_node root = doc.child("TextureAtlas");
    if (!root) {
        logLine("atlas \"" + xmlPath + "\": the root element is not TextureAtlas");
        return nullptr;
    }
    std::string image = root.attribute("imagePath").value();
    if (image.empty()) {
        logLine("atlas \"" + xmlPath + "\": no imagePath");
        return nullptr;
    }
    // The image path is taken relative to the folder of the XML file, not the working directory.
    auto pagePath = std::filesystem::path(xmlPath).parent_path() / image;
    auto page = Texture::fromFile(pagePath.string(), scale);
    if (!page) return nullptr;
    std::vector<AtlasRegion> fitting;
    // The page's source rectangle is in pixels, the same unit as the descriptors, so the scale
    // plays no part in the bounds check. The root was checked above, so the result can be ignored.
    parse(doc, xmlPath, fitting, nullptr, static_cast<int>(page->sourceRect().w),
          static_cast<int>(page->sourceRect().h));
    return std::make_shared<TextureAtlas>(page, fitting);
}

TexturePtr TextureAtlas::getTexture(const std::string& name) const {
    auto it = regions_.find(name);
    return it == regions_.end() ? nullptr : it->second;
}

std::vector<TexturePtr> TextureAtlas::getTextures(const std::string& prefix) const {
    std::vector<TexturePtr> out;
    // Names are kept in sorted order, so those sharing a prefix lie side by side and the loop can
    // stop at the first mismatch. The order is by character: "walk10" comes before "walk2", so
    // frame numbers need zero padding to play in sequence.
    for (auto it = regions_.lower_bound(prefix);
         it != regions_.end() && it->first.compare(0, prefix.size(), prefix) == 0; ++it)
        out.push_back(it->second);
    return out;
}

std::vector<std::string> TextureAtlas::getNames(const std::string& prefix) const {
    std::vector<std::string> out;
    for (auto it = regions_.lower_bound(prefix);
         it != regions_.end() && it->first.compare(0, prefix.size(), prefix) == 0; ++it)
        out.push_back(it->first);
    return out;
}

void TextureAtlas::addRegion(const std::string& name, const Rectangle& region, std::optional<Rectangle> frame,
                             bool rotated) {
    if (!page_) return;
    // Descriptors are in page pixels; regions of the page texture are in its points.
    float k = 1.0f / page_->scale();
    Rectangle pts{region.x * k, region.y * k, region.width * k, region.height * k};
    std::optional<Rectangle> fpts;
    if (frame) fpts = Rectangle{frame->x * k, frame->y * k, frame->width * k, frame->height * k};
    regions_[name] = Texture::fromTexture(page_, pts, fpts, rotated);
}

void TextureAtlas::removeRegion(const std::string& name) {
    regions_.erase(name);
}

// Textures already handed out lose their pixels too, as they share the page's root.
void TextureAtlas::dispose() {
    if (page_) page_->dispose();
}

}  // namespace display
