// The ready-made window with one text (a translation key by default) and an OK button.
#pragma once

#include <memory>
#include <string>

#include "components/BaseWindow.h"

namespace ui {
class Label;
}

class AlertWindow : public BaseWindow {
public:
    explicit AlertWindow(std::string text, bool localizeText = true, std::string butText = "T_OK",
                         bool localizeBut = true, int numRows = 1);

    // False before the window is shown leaves the button out (a message that must stay up).
    bool addOKBut = true;

    const std::shared_ptr<ui::Label>& textLabel() const { return label_; }
    const std::shared_ptr<BaseButton>& okButton() const { return okButton_; }

protected:
    void draw() override;
    void drawAfterSizing() override;

private:
    std::string text_;
    bool localizeText_;
    std::string butText_;
    bool localizeBut_;
    int numRows_;
    std::shared_ptr<ui::Label> label_;
    std::shared_ptr<BaseButton> okButton_;
};
