// One card of the scratch card: a cover, and over it the face with its symbol, shown only where
// the finger has painted the mask. A card counts as open once the scratching has passed over the
// four points near its middle (on the next move after the last of them), or when opened at once.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "components/BaseComponent.h"
#include "display/Geom.h"

namespace display {
class Image;
class PixelMaskSprite;
class RenderTexture;
class TouchEvent;
}  // namespace display

class ScratchCard : public BaseComponent {
public:
    static constexpr const char* OPEN = "OPEN";
    // The probe radius, in units of the symbol texture's width.
    static constexpr double COLLISION_LEN = 0.2;
    static constexpr double SOUND_PAUSE = 0.3;
    static constexpr double SYMBOL_ALPHA = 0.6;
    static constexpr double OPEN_FADE = 0.25;

    ScratchCard(int symbolId, int cardId, std::optional<display::Rectangle> layoutRect = std::nullopt);

    void create() override;
    void destroy() override;

    int cardId() const { return cardId_; }
    int symbolId() const { return symbolId_; }
    bool isOpen() const { return open_; }
    std::size_t probesLeft() const { return probes_.size(); }
    const std::shared_ptr<display::Image>& symbol() const { return symbol_; }

    // One report of a finger moving on the card, at `local` (the card's own coordinates).
    void scratch(display::Point local);
    // Opens the card at once if it is not open yet.
    void open();
    void pulseSymbol(int repeatCnt);

private:
    void onTouch(display::TouchEvent& e);
    void openNow();

    int symbolId_, cardId_;
    std::shared_ptr<display::Image> symbol_, brush_, maskImage_;
    std::shared_ptr<display::PixelMaskSprite> face_;
    std::shared_ptr<display::RenderTexture> mask_;
    std::vector<display::Point> probes_;
    float unit_ = 1;  // the symbol texture's width
    bool open_ = false;
    bool soundAllowed_ = true;
};
