// Asks a guest to connect the account to Facebook or to go on as a guest. It stores nothing:
// whoever opened it reads `dontShow` once it has faded out.
#pragma once

#include <memory>
#include <optional>

#include "components/BaseWindow.h"

namespace ui {
class CheckBox;
}

class FbPromptWindow : public BaseWindow {
public:
    explicit FbPromptWindow(std::optional<display::Rectangle> layoutRect = std::nullopt, bool modal = true);

    // Whether "Don't show again" is ticked.
    bool dontShow() const;

protected:
    void draw() override;
    void drawAfterSizing() override;

private:
    std::shared_ptr<ui::CheckBox> dontShow_;
};
