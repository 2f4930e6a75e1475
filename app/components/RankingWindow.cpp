#include "components/RankingWindow.h"

#include <algorithm>

#include "components/BaseButton.h"
#include "components/DynamicList.h"
#include "components/PlayerRankListItemRenderer.h"
#include "controllers/LayoutController.h"
#include "controllers/LocaleController.h"
#include "controllers/RankingController.h"
#include "controllers/UserInterfaceFactory.h"
#include "events/RankEvent.h"
#include "models/RankItem.h"

namespace {
constexpr double kPileHeight = 30;
constexpr double kHeaderWidth = 60, kHeaderHeight = 20;  // the banner's area, in % of the background
constexpr double kHeaderMargin = 1;  // % of the screen's height kept clear above the banner
}  // namespace

RankingWindow::RankingWindow(std::string currentType)
    : BaseWindow(std::nullopt, true), currentType_(std::move(currentType)) {
    setName("rankingWindow");
}

void RankingWindow::draw() {
    startRow();
    for (std::size_t i = 0; i < filters_.size(); ++i) {
        const std::string type = RankingController::FILTER_TYPES[i];
        auto b = uiFactory->getButton(FILTER_WIDTH, FILTER_HEIGHT,
                                      locale->getTranslation("T_RankFilter_" + type), "greenBut");
        b->setName("filter_" + type);
        b->on(
            display::Event::TRIGGERED, [this, i](di::Event&) { choose(i); }, this);
        setEnabled(b, type != currentType_);
        filters_[i] = b;
        addElement(b);
    }
    endRow();
    addSpacer(1, 2);

    const auto width = static_cast<float>(layout->relWidth(LIST_WIDTH));
    const auto rowHeight = static_cast<float>(layout->relHeight(ROW_HEIGHT));
    rankList = std::make_shared<DynamicList>(width, static_cast<float>(layout->relHeight(LIST_HEIGHT)),
                                             rowHeight, 0.0f);
    rankList->setName("rankList");
    rankList->setItemRendererFactory([] { return std::make_shared<PlayerRankListItemRenderer>(); });
    rankList->setHorizontalScrollPolicy(ui::ScrollPolicy::Off);
    rankList->setVerticalScrollBarFactory(uiFactory->getDefaultScrollBarFactory());
    rankList->setScrollBarDisplayMode(ui::ScrollBarDisplayMode::Fixed);
    addElement(rankList);
    addSpacer(1, 1);

    // The own row is a list of one, so it is drawn by the same row as the ranking's.
    ownRow_ = std::make_shared<DynamicList>(width, rowHeight, rowHeight, 0.0f);
    ownRow_->setName("ownRankRow");
    ownRow_->setVerticalScrollPolicy(ui::ScrollPolicy::Off);
    ownRow_->setHorizontalScrollPolicy(ui::ScrollPolicy::Off);
    ownRow_->setItemRendererFactory([] { return std::make_shared<PlayerRankListItemRenderer>(); });
    ownRow_->setDataProvider(ui::ListCollection::of(std::vector<RankItem>{RankItem{}}));
    addElement(ownRow_);
}

void RankingWindow::drawAfterSizing() {
    drawCloseBut();
    drawBannerHeader(locale->getTranslation("T_Rankings"),
                     {0, 0, kHeaderWidth, static_cast<float>(headerHeight())});
    auto pile = drawMoneyPile(kPileHeight);
    // Behind the content, just above the background.
    if (pile && _winBackground) setChildIndex(pile.get(), getChildIndex(_winBackground.get()) + 1);
}

double RankingWindow::headerHeight() const {
    // The window spans the screen, so its top edge is the screen's. On a wide screen the
    // background takes nearly the screen's whole height, and a banner of the full height would
    // reach past the top edge (cutting the tall Arabic title): it gets only the height that keeps
    // a margin above it.
    const display::Rectangle bg = backgroundBounds();
    if (bg.height <= 0) return kHeaderHeight;
    const double middle = bg.y - bg.height * BANNER_LIFT / 100;
    const double room = 2 * (middle - layout->relHeight(kHeaderMargin));
    return std::clamp(100 * room / bg.height, 0.0, kHeaderHeight);
}

void RankingWindow::choose(std::size_t index) {
    for (std::size_t i = 0; i < filters_.size(); ++i) setEnabled(filters_[i], i != index);
    currentType_ = RankingController::FILTER_TYPES[index];
    RankEvent e(RankEvent::RANKING_FILTER_TYPE_CHANGE, currentType_);
    if (dispatcher) dispatcher->dispatchEvent(e);
}

void RankingWindow::setProviderAndType(const ui::ListCollectionPtr& rankings) {
    if (rankList) rankList->setDataProvider(rankings);
}

void RankingWindow::listEnabled(bool enabled) {
    if (!rankList) return;
    if (enabled) {
        rankList->activate();
    } else {
        rankList->deactivate();
    }
}

void RankingWindow::setPlayerPosition(const RankItem& rankItem) {
    if (ownRow_) ownRow_->setDataProvider(ui::ListCollection::of(std::vector<RankItem>{rankItem}));
}
