// The invite window: the invitable friends with a tick each, a search by name, select-all of the
// first fifty, and Invite, which hands the ticks to the Facebook controller.
#pragma once

#include <memory>
#include <vector>

#include "components/BaseWindow.h"

class BaseButton;
class FriendModel;
struct InvitableFriend;
namespace ui {
class List;
class ListCollection;
class TextInput;
}  // namespace ui

class FriendSelectWin : public BaseWindow {
public:
    static constexpr double ROW_WIDTH = 30, ROW_HEIGHT = 9, COLUMN_GAP = 1, VISIBLE_ROWS = 4;
    // Room right of the rows for the factory's scroll bar.
    static constexpr double BAR_WIDTH = 2.5;

    FriendSelectWin();
    void inject(di::Injector& in) override;

    void search();
    void toggleSelectAll();
    void invite();
    const std::shared_ptr<ui::List>& list() const { return list_; }
    const std::shared_ptr<ui::TextInput>& searchField() const { return field_; }
    std::size_t shownCount() const;

    std::shared_ptr<FriendModel> friendModel;

protected:
    void draw() override;
    void drawAfterSizing() override;

private:
    void show(const std::vector<std::shared_ptr<InvitableFriend>>& entries);

    std::shared_ptr<ui::TextInput> field_;
    std::shared_ptr<ui::List> list_;
    std::shared_ptr<ui::ListCollection> data_;
    std::shared_ptr<BaseButton> selectBut_;
};
