// One invitable friend in the invite window: a check box, the picture and the name. The check box
// writes the entry's tick.
#pragma once

#include <memory>

#include "components/BaseListItemRenderer.h"

class ImageLoader;
struct InvitableFriend;
namespace ui {
class CheckBox;
class Label;
}  // namespace ui

class FriendInviteListItemRenderer : public BaseListItemRenderer {
public:
    static constexpr double WIDTH = 30, HEIGHT = 9;

    void initialize() override;
    void commitData() override;
    const std::shared_ptr<InvitableFriend>& entry() const { return entry_; }
    const std::shared_ptr<ui::CheckBox>& checkBox() const { return check_; }

private:
    bool built_ = false;
    bool drawing_ = false;
    // Its own hold on the entry: the model may replace its list while the window is open.
    std::shared_ptr<InvitableFriend> entry_;
    std::shared_ptr<ui::CheckBox> check_;
    std::shared_ptr<ImageLoader> picture_;
    std::shared_ptr<ui::Label> name_;
};
