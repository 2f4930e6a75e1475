/*
 * Lays out one coin pack as a row and sends a purchase request when Buy is tapped. The contents
 * are placed from both ends: icon and amount from the left, then the Buy button from the right and
 * the price against its left side. The pack's state is read once, in create, so later changes to
 * the pack do not alter the texts. A pack with a bonus also gets a badge over its amount and a
 * shine.
 */
#include "components/PurchaseItem.h"

#include <cmath>

#include "components/BaseButton.h"
#include "controllers/AssetsController.h"
#include "controllers/LayoutController.h"
#include "controllers/LocaleController.h"
#include "controllers/UserInterfaceFactory.h"
#include "display/SliceImage.h"
#include "events/PurchaseEvent.h"
#include "ui/Label.h"

namespace {
constexpr double kIconShare = 0.6;  // of the row's height
constexpr double kMargin = 1.5;     // percent of the screen width, inside the row's ends
constexpr double kGap = 0.8;
constexpr double kAmountWidth = 20, kPriceWidth = 14;
constexpr double kTextShare = 0.45;  // text size, of the row's height
constexpr double kBuyWidth = 13, kBuyShare = 0.8;
constexpr double kShineSeconds = 4;
constexpr std::uint32_t kDarkText = 0x3A2A14;
constexpr std::uint32_t kDarkGreen = 0x1C5E12;
}  // namespace

// The pack must not be null: create and amountWithBonus read it without a check.
PurchaseItem::PurchaseItem(std::shared_ptr<PurchasePackage> pack) : pack_(std::move(pack)) {}

std::int64_t PurchaseItem::amountWithBonus(const PurchasePackage& pack) {
    // bonus is a percentage: 1500 coins with 20 give 1500 * 1.2 = 1800. Rounding goes to the
    // nearest coin, so 999 with 15 is 1148.85 and gives 1149.
    return static_cast<std::int64_t>(std::llround(pack.qty * (1 + pack.bonus / 100)));
}

void PurchaseItem::create() {
    setName("purchaseItem");
    const double rowW = layout->relWidth(BG_WIDTH), rowH = layout->relHeight(BG_HEIGHT);
    const double textSize = BG_HEIGHT * kTextShare;
    auto bg = uiFactory->getS9Img("friendSelectorBg");
    bg->setName("rowBg");
    bg->setSize(static_cast<float>(rowW), static_cast<float>(rowH));
    addChild(bg);

    auto icon = assets->getImage("coin");
    icon->setName("coinIcon");
    // 9 * 0.6 = 5.4% of the screen's height, in the same unit as the row.
    layout->propHeightScale(*icon, nullptr, BG_HEIGHT * kIconShare);
    icon->setPosition(static_cast<float>(layout->relWidth(kMargin)),
                      static_cast<float>((rowH - icon->height()) / 2));
    addChild(icon);

    amount_ = uiFactory->getLabel(std::to_string(amountWithBonus(*pack_)), textSize, kAmountWidth, BG_HEIGHT,
                                  nullptr, "MyriadBold", kDarkText, "left");
    amount_->setName("amount");
    amount_->setPosition(static_cast<float>(icon->x() + icon->width() + layout->relWidth(kGap)), 0);
    addChild(amount_);

    const std::string buyText = locale->getTranslation("T_Buy");
    buyBut_ = uiFactory->getButton(kBuyWidth, BG_HEIGHT * kBuyShare, buyText, "buyBut", nullptr, nullptr,
                                   "MyriadBold", kDarkGreen);
    buyBut_->setName("buyBut");
    if (buyBut_->labelTF()) fitText(*buyBut_->labelTF());
    // Measured from the row's right end, in percent of the screen's width: with the row 60 wide
    // and the button 13, it covers 45.5 to 58.5.
    buyBut_->setPosition(static_cast<float>(rowW - layout->relWidth(kMargin) - buyBut_->width()),
                         static_cast<float>((rowH - buyBut_->height()) / 2));
    addChild(buyBut_);
    // Until the store's details are there, the button stays visible but faded and takes no taps.
    if (!pack_->loaded) {
        buyBut_->setAlpha(0.5f);
        buyBut_->setTouchable(false);
    }
    // The handler keeps neither the pack nor the event bus alive; if either is gone, the tap is
    // dropped.
    std::weak_ptr<PurchasePackage> weakPack = pack_;
    std::weak_ptr<di::EventBus> bus = dispatcher;
    buyBut_->on(
        display::Event::TRIGGERED,
        [weakPack, bus](di::Event&) {
            auto p = weakPack.lock();
            auto b = bus.lock();
            if (!p || !b) return;
            PurchaseEvent e(PurchaseEvent::BUY_REQ, p);
            b->dispatchEvent(e);
        },
        this);

    price_ = uiFactory->getLabel(pack_->localizedPrice, textSize, kPriceWidth, BG_HEIGHT, nullptr,
                                 "MyriadBold", kDarkText, "right");
    price_->setName("price");
    fitText(*price_);
    // Needs the Buy button's final x, so the button is built first. boxWidth, not the text's
    // width, is subtracted, and the right-aligned text then ends one gap before the button.
    price_->setPosition(static_cast<float>(buyBut_->x() - layout->relWidth(kGap) - price_->boxWidth()), 0);
    addChild(price_);

    if (pack_->bonus > 0) {
        badge_ = std::make_shared<display::Sprite>();
        badge_->setName("bonusBadge");
        auto sale = assets->getImage("saleBut");
        layout->propHeightScale(*sale, nullptr, BG_HEIGHT * kIconShare);
        badge_->addChild(sale);
        const display::Rectangle saleRect{0, 0, sale->width(), sale->height()};
        auto text = uiFactory->getLabel("+" + std::to_string(std::llround(pack_->bonus)) + "%", 50, 86, 70,
                                        &saleRect, "MyriadBold");
        text->setName("bonusText");
        fitText(*text);
        // Offsets of 7% and 15% centre a text box of 86% by 70% on the badge.
        text->setPosition(static_cast<float>(sale->width() * 0.07),
                          static_cast<float>(sale->height() * 0.15));
        badge_->addChild(text);
        // Over the right end of the amount's digits.
        const double digitsEnd = amount_->x() + std::min<double>(amount_->textWidth(), amount_->boxWidth());
        badge_->setPosition(static_cast<float>(digitsEnd - sale->width() * 0.35),
                            static_cast<float>((rowH - sale->height()) / 2));
        badge_->setTouchable(false);
        // Added last, so it lies above the amount it overlaps.
        addChild(badge_);
        // shared_from_this throws unless a shared_ptr already owns the row, so create must not run
        // on a row made any other way.
        addShineEffect(shared_from_this(), kShineSeconds);
    }
}
