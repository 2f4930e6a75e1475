/*
 * Lets the player pick one gift and sends it out as a SEND_GIFT_REQ event. A tab calls
 * selectType(), which refills the same ten tiles; a picked tile reports through the dispatcher to
 * onSelectionChange(), which keeps one tile chosen and enables Send. send() takes the gift from
 * that tile and closes the window. The selected kind is stored in the gift model, so a window
 * drawn later with the same model starts on it.
 */
#include "components/SendGiftWin.h"

#include "components/BaseButton.h"
#include "components/GiftItemRenderer.h"
#include "controllers/LayoutController.h"
#include "controllers/LocaleController.h"
#include "controllers/UserInterfaceFactory.h"
#include "data/Gift.h"
#include "di/ServiceContainer.h"
#include "display/Quad.h"
#include "display/Sprite.h"
#include "events/AppEvent.h"
#include "models/FriendModel.h"
#include "models/GiftModel.h"
#include "util/OptionalService.h"

SendGiftWin::SendGiftWin(std::shared_ptr<ShortPlayer> player)
    : BaseWindow(std::nullopt, true), player_(std::move(player)) {}

SendGiftWin::~SendGiftWin() {
    // The dispatcher's handler is registered with a plain `this`, so it must be removed before the
    // window is gone, or a later selection event would call a destroyed object.
    if (dispatcher) dispatcher->offAll(this);
}

void SendGiftWin::inject(di::Injector& in) {
    BaseWindow::inject(in);
    // The model may be absent; the window then still draws, with its first tab selected and no
    // gifts in the tiles.
    injectOptional(in, giftModel);
}

void SendGiftWin::draw() {
    std::weak_ptr<display::DisplayObject> weak = weak_from_this();
    // Two rows of three, each tab standing a fixed step from the last whatever its skin's shape.
    auto tabs = std::make_shared<display::Sprite>();
    tabs->setName("giftTabs");
    for (int row = 0; row < 2; ++row) {
        for (int col = 0; col < 3; ++col) {
            // Row 1, column 2 gives index 5, the last of the six kinds. tabs_ is filled in this
            // same order, and selectType() relies on that to match a tab to its kind.
            const std::int32_t type = Gift::TYPES[static_cast<std::size_t>(row * 3 + col)];
            auto tab = uiFactory->getButton(TAB_WIDTH, TAB_STEP_Y - 1,
                                            locale->getTranslation("T_GiftType_" + std::to_string(type)),
                                            "blackTransBut", nullptr, nullptr, "MyriadBold", 0xFFFFFF, false);
            tab->setName("tab" + std::to_string(type));
            tab->setPosition(static_cast<float>(layout->relWidth(TAB_STEP_X * col)),
                             static_cast<float>(layout->relHeight(TAB_STEP_Y * row)));
            tab->on(
                display::Event::TRIGGERED,
                [weak, type](di::Event&) {
                    if (auto self = std::static_pointer_cast<SendGiftWin>(weak.lock()))
                        self->selectType(type);
                },
                this);
            tabs_.push_back(tab);
            tabs->addChild(tab);
        }
    }
    addElement(tabs);
    addSpacer(1, 1);
    auto grid = std::make_shared<display::Sprite>();
    grid->setName("giftGrid");
    const float side = static_cast<float>(layout->relHeight(TILE));
    const float gap = static_cast<float>(layout->relWidth(TILE_GAP));
    // The grid's size before its tiles are drawn, for the window's column.
    auto area = std::make_shared<display::Quad>(COLUMNS * side + (COLUMNS - 1) * gap,
                                                ROWS * side + (ROWS - 1) * gap, 0x000000);
    area->setAlpha(0);
    area->setTouchable(false);
    grid->addChild(area);
    addElement(grid);
    // Added under the window, so the tiles get their services.
    for (int i = 0; i < COLUMNS * ROWS; ++i) {
        auto tile = std::make_shared<GiftItemRenderer>(side, side);
        tile->setName("gift" + std::to_string(i));
        tile->setX((i % COLUMNS) * (side + gap));
        // The integer division gives the row: tile 7 stands in column 2 of row 1.
        tile->setY(static_cast<float>(i / COLUMNS) * (side + gap));
        grid->addChild(tile);
        tiles_.push_back(tile);
    }
    addSpacer(1, 2);
    sendBut_ = uiFactory->getButton(BUT_WIDTH, BUT_HEIGHT, locale->getTranslation("T_Send"), "greenBut");
    sendBut_->setName("sendBut");
    sendBut_->on(
        display::Event::TRIGGERED,
        [weak](di::Event&) {
            if (auto self = std::static_pointer_cast<SendGiftWin>(weak.lock())) self->send();
        },
        this);
    addElement(sendBut_);
    if (dispatcher) dispatcher->on(AppEvent::GIFT_SELECTION_CHANGE, this, &SendGiftWin::onSelectionChange);
    // Comes last because it dims the tabs, fills the tiles and disables Send, so all of them must
    // exist by now.
    selectType(giftModel ? giftModel->giftTypeSelected : Gift::TYPES[0]);
}

void SendGiftWin::selectType(std::int32_t type) {
    if (giftModel) giftModel->giftTypeSelected = type;
    for (std::size_t i = 0; i < tabs_.size(); ++i) tabs_[i]->setAlpha(Gift::TYPES[i] == type ? 1.0f : 0.6f);
    const auto gifts = giftModel ? giftModel->getGiftsFromType(type) : std::vector<std::shared_ptr<Gift>>{};
    // Tiles past the end of the list are set to null, which clears what the last kind left there:
    // with 7 gifts, tiles 7 to 9 get null. At most ten gifts are shown.
    for (std::size_t i = 0; i < tiles_.size(); ++i) tiles_[i]->setGift(i < gifts.size() ? gifts[i] : nullptr);
    // Tiles are reused between kinds, so a kept choice would now refer to whichever gift has taken
    // that tile's place.
    chosen_.reset();
    if (sendBut_) sendBut_->setEnabled(false);
}

void SendGiftWin::onSelectionChange(di::Event& e) {
    const auto* tile = e.dataAs<std::shared_ptr<GiftItemRenderer>>();
    if (!tile || !*tile) return;
    // Only a different tile is cleared; picking the chosen one again must not remove its own
    // selection.
    if (chosen_ && chosen_ != *tile) chosen_->clearSelection();
    chosen_ = *tile;
    if (sendBut_) sendBut_->setEnabled(true);
}

void SendGiftWin::send() {
    // The closing check stops a second tap from sending the gift twice while the window is going
    // away.
    if (!chosen_ || !chosen_->gift() || closeStarted()) return;
    AppEvent e(AppEvent::SEND_GIFT_REQ, GiftRequest{player_, chosen_->gift()});
    if (dispatcher) dispatcher->dispatchEvent(e);
    close();
}

void SendGiftWin::drawAfterSizing() {
    drawBannerHeader(locale->getTranslation("T_SendGift"));
    drawCloseBut();
    drawMoneyPile(20);
}
