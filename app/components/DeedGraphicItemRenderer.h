// One deed as a badge in the profile window: fill, frame, number and icon chosen by the deed's
// catalogue id, its name beneath; opaque when complete, faint when not.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "components/BaseListItemRenderer.h"

class Deed;
class AppModel;
namespace display {
class Image;
}
namespace ui {
class Label;
}

class DeedGraphicItemRenderer : public BaseListItemRenderer {
public:
    static constexpr double CELL_WIDTH = 10, CELL_HEIGHT = 16;
    static constexpr float INCOMPLETE_ALPHA = 0.4f;
    static constexpr std::array<const char*, 3> FRAMES{"achFrameBronze", "achFrameSilver", "achFrameGold"};
    static constexpr std::array<const char*, 3> FILLS{"achFillBlue", "achFillGreen", "achFillRed"};
    static constexpr std::array<const char*, 9> ICONS{
        "achCoinsIconSilver",  "achCoinsIconGold",  "achCupIconBronze",
        "achCupIconSilver",    "achCupIconGold",    "achFriendIconBronze",
        "achFriendIconSilver", "achFriendIconGold", "achPlayIcon"};
    static constexpr std::array<std::uint32_t, 3> NUMBER_COLOURS{0xEDB261, 0xF6F7EC, 0xE7CE26};

    struct Badge {
        int frame = 0;
        int icon = 0;
        int fill = 0;
        const char* number = "";
    };
    // The badge of a catalogue id; none outside 0 to 18.
    static std::optional<Badge> badgeOf(std::int32_t deedId);

    void inject(di::Injector& in) override;
    std::shared_ptr<AppModel> appModel;

    const std::shared_ptr<ui::Label>& numberLabel() const { return number_; }
    const std::shared_ptr<ui::Label>& nameLabel() const { return name_; }

protected:
    void initialize() override;
    void commitData() override;

private:
    std::vector<std::shared_ptr<display::Image>> frames_, fills_, icons_;
    std::shared_ptr<ui::Label> number_, name_;
};
