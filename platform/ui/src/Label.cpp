/*
 * Measures a text, renders it to a texture when it is next drawn, and places that texture in the
 * label's box. Setters that affect the glyphs or line breaks call invalidate, which drops the
 * cached layout and marks the texture dirty. Measuring rebuilds just the layout, so sizes can be
 * read without a renderer, and validate rebuilds the texture during render. Colour stays out of
 * both caches because it is applied as a tint when drawing.
 */
#include "ui/Label.h"

#include <SDL2/SDL_ttf.h>

#include <cmath>

#include "TextEngine.h"
#include "display/Renderer.h"

namespace ui {

struct Label::Cache {
    TextLayout layout;
};

Label::Label(std::string text, TextFormat format, float width, float height)
    : text_(std::move(text)), format_(std::move(format)) {
    setTouchable(false);
    setSize(width, height);
}

// Defined here because Cache must be a complete type where its owning pointer is destroyed.
Label::~Label() = default;

void Label::invalidate() {
    textureDirty_ = true;
    cache_.reset();
}

void Label::setText(std::string text) {
    if (text == text_) return;
    text_ = std::move(text);
    invalidate();
}

void Label::setFormat(const TextFormat& format) {
    if (format == format_) return;
    bool onlyColour = format.font == format_.font && format.size == format_.size &&
                      format.bold == format_.bold && format.align == format_.align;
    format_ = format;
    // A colour change alone keeps the layout and texture, which makes colour tweens cheap; any
    // other change renders the text again.
    if (!onlyColour) invalidate();
}

void Label::setFont(const std::string& family) {
    TextFormat f = format_;
    f.font = family;
    setFormat(f);
}
void Label::setFontSize(float size) {
    TextFormat f = format_;
    // A size that is not finite and positive becomes 1, so the layout is never asked for an empty
    // or NaN font size.
    f.size = std::isfinite(size) && size > 0 ? size : 1;
    setFormat(f);
}
void Label::setColor(std::uint32_t color) {
    format_.color = color & 0xFFFFFF;
}
void Label::setBold(bool bold) {
    TextFormat f = format_;
    f.bold = bold;
    setFormat(f);
}
void Label::setAlign(Align align) {
    TextFormat f = format_;
    f.align = align;
    setFormat(f);
}
void Label::setWordWrap(bool wrap) {
    if (wrap == wordWrap_) return;
    wordWrap_ = wrap;
    invalidate();
}

void Label::setSize(float width, float height) {
    width = std::isfinite(width) && width > 0 ? width : 0;
    height = std::isfinite(height) && height > 0 ? height : 0;
    // Only a wrapping label lays its lines out by the box; any box change moves the text.
    if (wordWrap_ && width != w_) invalidate();
    w_ = width;
    h_ = height;
}

void Label::setWidth(float w) {
    // The width asked for is in the parent's units and the box is stored unscaled: 200 at scale 2
    // stores 100. At scale 0 the value is stored as given.
    float sx = scaleX();
    setSize(sx != 0 ? w / std::fabs(sx) : w, h_);
}

void Label::setHeight(float h) {
    float sy = scaleY();
    setSize(w_, sy != 0 ? h / std::fabs(sy) : h);
}

const Label::Cache& Label::layout() const {
    // Built on first use and kept until invalidate. A wrap width of 0 is passed when wrapping is
    // off.
    if (!cache_) {
        cache_ = std::make_unique<Cache>();
        TextStyle style{format_.font, format_.size, format_.bold};
        cache_->layout = layoutText(FontRegistry::instance(), text_, style, wordWrap_ ? w_ : 0);
    }
    return *cache_;
}

float Label::textWidth() const {
    return static_cast<float>(layout().layout.width);
}
float Label::textHeight() const {
    return static_cast<float>(layout().layout.height);
}
int Label::missingGlyphs() const {
    return layout().layout.missing;
}
int Label::numLines() const {
    return static_cast<int>(layout().layout.lines.size());
}

float Label::boxWidth() const {
    // An unset side takes the text's own size, so alignment has no visible effect along it.
    return w_ > 0 ? w_ : textWidth();
}
float Label::boxHeight() const {
    return h_ > 0 ? h_ : textHeight();
}

float Label::baselineShift() const {
    // Centres the em box, not the measured glyph height: a box 40 high with size 20 gives 10.
    // Wrapped text starts at the top instead.
    return wordWrap_ ? 0.0f : (boxHeight() - format_.size) / 2;
}

float Label::baselineY() const {
    const TextLayout& l = layout().layout;
    // This branch and textBounds call each other, but on opposite conditions: here for wrapped or
    // multi-line text, there for a single unwrapped line. Keep the two tests complementary or they
    // recurse without end.
    if (wordWrap_ || l.lines.size() > 1) return textBounds().y + static_cast<float>(l.ascent);
    // The em box is taken to split like the font's ascent and descent, so its bottom (where the
    // line stands) lies size x descent / (ascent + descent) below the baseline.
    float total = static_cast<float>(l.ascent + l.descent);
    // With size 20, ascent 15 and descent 5, below is 5, so in a box 40 high the baseline is at 10
    // + 20 - 5 = 25 and textBounds starts at 25 - 15 = 10.
    float below = total > 0 ? format_.size * static_cast<float>(l.descent) / total : 0;
    return baselineShift() + format_.size - below;
}

display::Rectangle Label::textBounds() const {
    const TextLayout& l = layout().layout;
    float tw = static_cast<float>(l.width);
    // When the line skip is smaller than ascent plus descent, the last line reaches past the
    // summed height: height 36, skip 18 and 15 + 5 give 38.
    float th = static_cast<float>(l.height + std::max(0, l.ascent + l.descent - l.lineSkip));
    float bw = boxWidth();
    // In a box 100 wide, a text of 60 starts at 20 centred and at 40 right aligned. A text wider
    // than the box gets a negative x and overhangs: 140 centred starts at -20.
    float x = format_.align == Align::Left ? 0 : format_.align == Align::Center ? (bw - tw) / 2 : bw - tw;
    float y = 0;
    if (!wordWrap_) {
        if (l.lines.size() > 1)
            y = (boxHeight() - static_cast<float>(l.height)) / 2;
        else
            y = baselineY() - static_cast<float>(l.ascent);
    }
    return {x, y, tw, th};
}

void Label::validate() {
    if (!textureDirty_) return;
    // Without a renderer no texture can be made, so the label stays dirty and tries again on a
    // later call.
    if (!display::Renderer::current()) return;
    // Cleared before rendering, so a text that yields no surface is not retried every frame; it
    // stays undrawn until the next invalidate.
    textureDirty_ = false;
    if (texture_) texture_->dispose();
    texture_.reset();
    const TextLayout& l = layout().layout;
    LineAlign align = format_.align == Align::Left     ? LineAlign::Left
                      : format_.align == Align::Center ? LineAlign::Center
                                                       : LineAlign::Right;
    SDL_Surface* s = renderText(l, align);
    if (!s) return;
    texture_ = display::Texture::fromSurface(s);
    SDL_FreeSurface(s);
    ++renderCount_;
}

display::Rectangle Label::contentRect() const {
    return {0, 0, boxWidth(), boxHeight()};
}

void Label::render(display::Renderer& r, const display::Matrix& world, float alpha) {
    validate();
    if (!texture_) return;
    display::Rectangle b = textBounds();
    // The texture is drawn at its own size, so it is not stretched where that differs from the
    // measured bounds.
    b.width = texture_->width();
    b.height = texture_->height();
    r.drawTexture(*texture_, b, world, alpha, format_.color, true);
}

void Label::dispose() {
    if (texture_) texture_->dispose();
    texture_.reset();
    // Marked dirty so that a label rendered again after dispose makes a new texture; the layout is
    // still valid and is kept.
    textureDirty_ = true;
    DisplayObject::dispose();
}

bool Label::tweenGet(std::string_view p, double& out) const {
    if (p == "color") {
        out = format_.color;
        return true;
    }
    if (p == "fontSize") {
        out = format_.size;
        return true;
    }
    return DisplayObject::tweenGet(p, out);
}

bool Label::tweenSet(std::string_view p, double v) {
    if (p == "color") {
        // An easing that overshoots can leave the colour range, and converting a negative double
        // to unsigned is undefined, so the value is clamped first.
        setColor(static_cast<std::uint32_t>(std::clamp(v, 0.0, 16777215.0)));
        return true;
    }
    if (p == "fontSize") {
        setFontSize(static_cast<float>(v));
        return true;
    }
    return DisplayObject::tweenSet(p, v);
}

}  // namespace ui
