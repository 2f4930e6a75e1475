// The player's deeds: a scrolling list of DeedItemRenderer rows over the deeds as they were when
// the window opened.
#pragma once

#include <memory>

#include "components/BaseWindow.h"

namespace ui {
class List;
class ListCollection;
}  // namespace ui

class DeedsWindow : public BaseWindow {
public:
    static constexpr int PRIORITY = 5;
    static constexpr double LIST_WIDTH = 64, LIST_HEIGHT = 50.8, ROW_GAP = 0.2;

    explicit DeedsWindow(std::shared_ptr<ui::ListCollection> deeds);
    const std::shared_ptr<ui::List>& list() const { return list_; }

protected:
    void draw() override;
    void drawAfterSizing() override;

private:
    std::shared_ptr<ui::ListCollection> deeds_;
    std::shared_ptr<ui::List> list_;
};
