// One row of the tournament's standings: place, shortened name and score on a light band.
#pragma once

#include <memory>

#include "components/BaseListItemRenderer.h"

namespace ui {
class Label;
}

class TournamentRankItemRenderer : public BaseListItemRenderer {
public:
    static constexpr double TEXT_SIZE = 2.75;
    static constexpr double ROW_HEIGHT = 4;

protected:
    void initialize() override;
    void commitData() override;

private:
    std::shared_ptr<ui::Label> rank_, name_, score_;
};
