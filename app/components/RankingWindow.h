// The rankings: three buttons that choose the ranking, the list of its rows and, beneath it, the
// player's own row.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "components/BaseWindow.h"
#include "ui/List.h"

class DynamicList;
struct RankItem;

class RankingWindow : public BaseWindow {
public:
    static constexpr double FILTER_WIDTH = 18, FILTER_HEIGHT = 10;
    static constexpr double LIST_WIDTH = 59, LIST_HEIGHT = 48, ROW_HEIGHT = 8;
    static constexpr const char* VIEW_PACKAGE = "components";

    explicit RankingWindow(std::string currentType);

    void setProviderAndType(const ui::ListCollectionPtr& rankings);
    void listEnabled(bool enabled);
    void setPlayerPosition(const RankItem& rankItem);

    std::shared_ptr<DynamicList> rankList;
    const std::shared_ptr<ui::List>& ownRow() const { return ownRow_; }
    const std::shared_ptr<BaseButton>& filterButton(std::size_t i) const { return filters_[i]; }

protected:
    void draw() override;
    void drawAfterSizing() override;

private:
    void choose(std::size_t index);
    // The banner's height in % of the background: 20, or less where that would leave the screen.
    double headerHeight() const;

    std::string currentType_;
    std::array<std::shared_ptr<BaseButton>, 3> filters_;
    std::shared_ptr<ui::List> ownRow_;
};
