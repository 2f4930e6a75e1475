// A text field of a fixed box: UTF-8 text in a registered font family, pixel size, colour, weight,
// per-line alignment, optional word wrap, and right-to-left shaping chosen from the text. The text is
// drawn into a texture that is kept until the text or its format changes (a colour change only
// tints it). A label takes no touches unless told to.
#pragma once

#include <cstdint>
#include <string>

#include "display/DisplayObject.h"
#include "display/Texture.h"

namespace ui {

enum class Align { Left, Center, Right };

struct TextFormat {
    std::string font = "MyriadBoldCond";  // family, as registered in the FontRegistry
    float size = 12;                      // em height in pixels
    std::uint32_t color = 0xFFFFFF;
    bool bold = false;
    Align align = Align::Center;

    bool operator==(const TextFormat&) const = default;
};

class Label : public display::DisplayObject {
public:
    // A box of width x height; 0 takes the text's size on that axis.
    explicit Label(std::string text = "", TextFormat format = {}, float width = 0, float height = 0);
    ~Label() override;

    const std::string& text() const { return text_; }
    void setText(std::string text);
    const TextFormat& format() const { return format_; }
    void setFormat(const TextFormat& format);
    void setFont(const std::string& family);
    void setFontSize(float size);
    void setColor(std::uint32_t color);
    void setBold(bool bold);
    void setAlign(Align align);
    bool wordWrap() const { return wordWrap_; }
    void setWordWrap(bool wrap);

    // The box, at scale 1. Setting width or height resizes the box (the object is not scaled).
    float boxWidth() const;
    float boxHeight() const;
    void setSize(float width, float height);
    void setWidth(float w) override;
    void setHeight(float h) override;

    // The laid-out text's size in pixels (all lines), measured without drawing.
    float textWidth() const;
    float textHeight() const;
    int numLines() const;
    // Characters of the text that no face available to the label can draw (shown as boxes).
    int missingGlyphs() const;
    // Where the text texture is drawn in the label's space.
    display::Rectangle textBounds() const;
    // A label that does not wrap centres its em box vertically: the line stands on the em box's
    // bottom (the ideographic bottom) and that line is moved down by (box height - size) / 2.
    float baselineShift() const;
    // The baseline of the first line, in the label's space.
    float baselineY() const;

    // Draws the text texture now if it is out of date (it is otherwise drawn at the first render).
    void validate();
    const display::TexturePtr& textTexture() const { return texture_; }
    // How many times the text was drawn into a texture (tests check the cache with it).
    int renderCount() const { return renderCount_; }

    display::Rectangle contentRect() const override;
    void render(display::Renderer& r, const display::Matrix& world, float alpha) override;
    void dispose() override;
    bool tweenGet(std::string_view property, double& out) const override;
    bool tweenSet(std::string_view property, double value) override;

private:
    struct Cache;
    void invalidate();
    const Cache& layout() const;

    std::string text_;
    TextFormat format_;
    bool wordWrap_ = false;
    float w_ = 0, h_ = 0;
    display::TexturePtr texture_;
    bool textureDirty_ = true;
    int renderCount_ = 0;
    mutable std::unique_ptr<Cache> cache_;
};

using LabelPtr = std::shared_ptr<Label>;

}  // namespace ui
