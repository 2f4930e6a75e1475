// The score sheet: every game of the match so far by contract and seat, the declarer's cell in
// green, the match totals beneath. Drawn once from the model and flattened into one picture.
#pragma once

#include <memory>

#include "components/BaseWindow.h"

class AppModel;
class KingModel;
namespace display {
class Image;
class Sprite;
}  // namespace display

class ScoreWin : public BaseWindow {
public:
    static constexpr int PRIORITY = 5;
    static constexpr double MIN_WIDTH = 56;
    static constexpr double ICON_SIDE = 6.5;  // u, percent of the screen height
    static constexpr double COLUMN_WIDTH = 12;
    static constexpr double TEXT_SIZE = 2;
    static constexpr double BLOCK_GAP = 2.5;
    static constexpr double LINE_STEP = 2;
    static constexpr std::uint32_t DECLARER_COLOUR = 0x80FF80;
    static constexpr std::uint32_t UNPLAYED_COLOUR = 0x505050;

    ScoreWin();

    void inject(di::Injector& in) override;

    std::shared_ptr<AppModel> appModel;
    std::shared_ptr<KingModel> kingModel;

    // The sheet as drawn, before it was flattened (tests read its cells by name).
    const std::shared_ptr<display::Sprite>& sheet() const { return sheet_; }
    // The flattened picture; null where no renderer could draw it (the sheet is shown as is).
    const std::shared_ptr<display::Image>& sheetImage() const { return sheetImage_; }

protected:
    void draw() override;
    void drawAfterSizing() override;

private:
    void drawSheet(display::Sprite& sheet);

    std::shared_ptr<display::Sprite> sheet_;
    std::shared_ptr<display::Image> sheetImage_;
};
