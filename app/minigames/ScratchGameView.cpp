/*
 * Plays one scratch-card game from the reply held in the AppModel: create checks that the reply
 * fits, then draws cards, title, pay table and the open-all button. Whether a card is scratched by
 * hand or opened by openAll, it raises OPEN, and onCardOpen keeps the two counts that decide when
 * the win is announced and when the end buttons come. A replay enters through resetGame, which
 * swaps the cards and counts but leaves the rest of the screen standing. The checks in scratchFits
 * are what let the later code index cards and compare counts without testing them again.
 */
#include "minigames/ScratchGameView.h"

#include <algorithm>
#include <string>

#include "components/BaseButton.h"
#include "controllers/AssetsController.h"
#include "controllers/LayoutController.h"
#include "controllers/LocaleController.h"
#include "controllers/UserInterfaceFactory.h"
#include "display/Quad.h"
#include "events/AppEvent.h"
#include "events/ParticleEvent.h"
#include "minigames/MiniGameReply.h"
#include "minigames/MiniGameTitle.h"
#include "minigames/ScratchCard.h"
#include "models/AppModel.h"
#include "tween/Manager.h"
#include "ui/Label.h"

namespace {
// Card `id` starts at kFirstCard + kCardStep * id and flies for kCardFly: card 0 runs from 1.5 to
// 2.5, card 8 from 2.3 to 3.3.
constexpr double kFade = 0.2, kSlideTime = 0.5, kCardFly = 1, kFirstCard = 1.5, kCardStep = 0.1;
constexpr double kCardMargin = 0.5;
constexpr double kPanelAlpha = 0.6;
constexpr double kPayTableHeight = 80, kPayTableLeft = 10;
constexpr double kPrizeSize = 6, kPrizeHeight = 6, kPrizeWidth = 45, kPrizeGap = 5, kPrizeRaise = 3.6;
// Row heights in percent of the pay table picture, one for each of the eight prizes scratchFits
// demands. Another number of prizes needs another set of rows, as the label loop stops at the
// shorter of the two.
constexpr double kRows[] = {4.6, 17.5, 30.4, 43.4, 56.5, 69.8, 82.7, 95.7};
constexpr double kOpenAllWidth = 20, kOpenAllHeight = 10, kOpenAllRight = 3, kOpenAllBottom = 2;
constexpr double kOpenAllBack = 0.4;
constexpr double kReplayGap = 2;  // between the pay table and "Replay", percent of the width
constexpr int kPulse = 3, kWinPulse = 10;
const display::Rectangle kTitlePlaque{6.67f, 10, 86.67f, 80};
}  // namespace

ScratchGameView::ScratchGameView(std::optional<display::Rectangle> layoutRect) : BaseView(layoutRect) {
    _viewAssetIds = {"./dynamic/scratch.xml", "./dynamic/scratch.png"};
}

void ScratchGameView::create() {
    // Refusing comes before anything is built, so built_ stays false and a later resetGame on this
    // screen does nothing.
    if (!appModel || !MiniGameReply::scratchFits(*appModel)) return MiniGameReply::refuse(*this, "scratch");
    built_ = true;
    playing_ = true;
    auto bg = assets->getImage("scratchBg");
    bg->setName("scratchBg");
    layout->setToRectangle(*bg, {0, 0, 100, 100});
    addChild(bg);
    addTween(tween::from(bg, BG_FADE_IN, {{"alpha", 0}}));

    // The cards follow the background directly, so they lie beneath the title, pay table and
    // button. resetGame counts on the background being child 0 when it puts new cards at index 1.
    drawCards();
    drawTitle();
    drawPayTable();
    drawOpenAllButton();

    // Cards start their flight at 100 percent of the width and height, and the title and panel
    // start at negative positions. The clip keeps them unseen until they slide in.
    setClipRect(display::Rectangle{0, 0, static_cast<float>(layout->relWidth(100)),
                                   static_cast<float>(layout->relHeight(100))});
    addTween(tween::from(shared_from_this(), kFade, {{"alpha", 0}}));
}

void ScratchGameView::drawTitle() {
    auto title = std::make_shared<display::Sprite>();
    title->setName("scratchTitle");
    auto pic = assets->getImage("scratchTitle");
    title->addChild(pic);
    title->addChild(
        MiniGameTitle::make(*this, "T_ScratchTitle", {0, 0, pic->width(), pic->height()}, kTitlePlaque));
    addChild(title);
    layout->putInRect(*title, {28, 2, 70, 19}, nullptr, kCardMargin, kCardMargin);
    tween::Vars v;
    v.delay = kSlideTime;
    v.ease = tween::ease::strongOut;
    addTween(tween::from(title, kSlideTime, {{"y", layout->relY(-24)}}, v));
}

void ScratchGameView::drawPayTable() {
    auto panel = std::make_shared<display::Sprite>();
    panel->setName("payTablePanel");
    const display::Rectangle panelRect = layout->subRect(2, 0, 24, 100);
    auto shade = std::make_shared<display::Quad>(panelRect.width, panelRect.height, 0x000000);
    shade->setAlpha(static_cast<float>(kPanelAlpha));
    panel->addChild(shade);
    auto table = assets->getImage("scratchPayTable");
    table->setName("scratchPayTable");
    // The panel's own coordinates: same size as panelRect but with its origin at zero. The panel
    // takes the offset itself further down, so using panelRect here would add it twice.
    const display::Rectangle local{0, 0, panelRect.width, panelRect.height};
    layout->propHeightScale(*table, &local, kPayTableHeight);
    table->setPosition(static_cast<float>(layout->relWidth(kPayTableLeft, &local)),
                       (panelRect.height - table->height()) / 2);
    panel->addChild(table);

    const display::Rectangle tableRect{0, 0, table->width(), table->height()};
    const auto& prizes = appModel->scratchPrizes;
    const std::size_t n = prizes.size();
    // Prizes are listed from the last to the first: with eight of them, row 0 shows prizes[7] and
    // row 7 shows prizes[0].
    for (std::size_t i = 0; i < n && i < std::size(kRows); ++i) {
        auto label = uiFactory->getLabel(std::to_string(prizes[n - 1 - i]), kPrizeSize, kPrizeWidth,
                                         kPrizeHeight, &tableRect, "AmCap", 0xFFFFFF, "center");
        label->setName("prize" + std::to_string(i));
        // x is counted from the table's right edge, y from its top. Row 0 lands at 4.6 - 3.6 = 1
        // percent of the table's height, since a label is placed by its top and the row figure is
        // lower down.
        label->setPosition(
            table->x() + table->width() + static_cast<float>(layout->relWidth(kPrizeGap, &local)),
            table->y() + static_cast<float>(layout->relHeight(kRows[i] - kPrizeRaise, &tableRect)));
        panel->addChild(label);
    }
    panel->setPosition(panelRect.x, panelRect.y);
    addChild(panel);
    tween::Vars v;
    v.delay = 1;
    v.ease = tween::ease::strongOut;
    // The panel is 24 percent wide, so starting at -30 puts its shade's right edge at -6, outside
    // the clip.
    addTween(tween::from(panel, kSlideTime, {{"x", layout->relX(-30)}}, v));
}

void ScratchGameView::drawOpenAllButton() {
    openAllBut_ =
        uiFactory->getButton(kOpenAllWidth, kOpenAllHeight, locale->getTranslation("T_OpenAll"), "greenBut");
    openAllBut_->setName("openAllBut");
    addChild(openAllBut_);
    layout->horizontalAlignRight(*openAllBut_, nullptr, kOpenAllRight);
    layout->verticalAlignBottom(*openAllBut_, nullptr, kOpenAllBottom);
    openAllBut_->on(
        display::Event::TRIGGERED, [this](di::Event&) { openAll(); }, this);
    addTween(tween::from(openAllBut_, kFade, {{"alpha", 0}}));
}

// Uses up the reply: nine cards take nine symbols and leave scratchSymbols empty. A second call
// therefore needs a new reply, and resetGame would refuse the spent one because its length is no
// longer nine.
void ScratchGameView::drawCards() {
    // The symbols are taken from the front, one per card.
    auto& symbols = appModel->scratchSymbols;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            const int id = 3 * r + c;
            const int sym = symbols.empty() ? 0 : symbols.front();
            if (!symbols.empty()) symbols.erase(symbols.begin());
            auto card = std::make_shared<ScratchCard>(sym, id);
            card->setName("card" + std::to_string(id));
            addChild(card);
            card->create();
            // Cells are thirds of BIG_RECT. Card 5 is row 1, column 2: x = 28 + 2 * 70 / 3, about
            // 74.7, and y = 25 + 65 / 3, about 46.7.
            const display::Rectangle cell{BIG_RECT.x + c * BIG_RECT.width / 3,
                                          BIG_RECT.y + r * BIG_RECT.height / 3, BIG_RECT.width / 3,
                                          BIG_RECT.height / 3};
            layout->putInRect(*card, cell, nullptr, kCardMargin, kCardMargin);
            const double delay = kFirstCard + kCardStep * id;
            tween::Vars fade;
            fade.delay = delay;
            addTween(tween::from(card, kFade, {{"alpha", 0}}, fade));
            // x and y fly in separate tweens because each has its own easing, which bends the path
            // from the lower right corner.
            tween::Vars flyX;
            flyX.delay = delay;
            flyX.ease = tween::ease::strongOut;
            addTween(tween::from(card, kCardFly, {{"x", layout->relX(100)}}, flyX));
            tween::Vars flyY;
            flyY.delay = delay;
            flyY.ease = tween::ease::cubicOut;
            addTween(tween::from(card, kCardFly, {{"y", layout->relY(100)}}, flyY));
            // The card keeps this handler, so capturing a shared pointer would make the card own
            // itself and never be freed.
            std::weak_ptr<ScratchCard> weak = card;
            card->on(
                ScratchCard::OPEN,
                [this, weak](di::Event&) {
                    if (auto c = weak.lock()) onCardOpen(*c);
                },
                this);
            // Pushed in id order, so cards_[id] is the card with that cardId; win relies on this.
            cards_.push_back(card);
        }
    }
}

void ScratchGameView::openAll() {
    if (!playing_ || !openAllBut_) return;
    addTween(tween::to(openAllBut_, kFade, {{"alpha", 0}}));
    // A copy: a card's opening may end the game and reset nothing, but keeps the loop safe.
    const auto cards = cards_;
    for (const auto& card : cards) card->open();
}

// Counts one opened card. With winning indexes {0, 4, 8}, the first two found pulse briefly and
// the third calls win, which pulses all three for longer. The count can reach wins.size() because
// scratchFits has ruled out duplicates.
void ScratchGameView::onCardOpen(ScratchCard& card) {
    if (!playing_) return;
    ++cardsOpened_;
    const auto& wins = appModel->scratchWinSymIndexes;
    const bool winning = std::find(wins.begin(), wins.end(), card.cardId()) != wins.end();
    if (winning) {
        ++winningOpened_;
        if (winningOpened_ == static_cast<int>(wins.size()))
            win();
        else
            card.pulseSymbol(kPulse);
    } else {
        card.pulseSymbol(kPulse);
    }
    if (cardsOpened_ == static_cast<int>(cards_.size())) {
        playing_ = false;
        // The pay table fills the left side down to the bottom: "Replay" stands right of it.
        std::optional<float> replayLeft;
        // The measured bounds take in whatever sticks out of the shade. The shade ends at 2 + 24 =
        // 26 percent, so "Replay" starts at 28 percent or further right.
        if (auto panel = getChildByName("payTablePanel"))
            replayLeft = panel->getBounds(this).right() + static_cast<float>(layout->relWidth(kReplayGap));
        showButtons(AppEvent::SCRATCH_GAME_REQ, replayLeft);
    }
}

void ScratchGameView::win() {
    AppEvent gained(AppEvent::MONEY_GAINED);
    dispatcher->dispatchEvent(gained);
    // Indexes go straight into cards_: scratchFits has kept them between 0 and 8, and drawCards
    // has made nine cards.
    for (std::int32_t index : appModel->scratchWinSymIndexes) {
        const auto& card = cards_[static_cast<std::size_t>(index)];
        card->pulseSymbol(kWinPulse);
        ParticleEvent coins(ParticleEvent::ANIMATE, card, "coin");
        dispatcher->dispatchEvent(coins);
    }
}

void ScratchGameView::resetGame() {
    // A reply that comes while the screen still loads is played by its create.
    if (!built_) return;
    // Checked before the old cards are touched, so a refused reply leaves the finished game on
    // screen until the lobby replaces it.
    if (!MiniGameReply::scratchFits(*appModel)) return MiniGameReply::refuse(*this, "scratch");
    for (const auto& card : cards_) {
        card->destroy();
        card->removeFromParent(true);
    }
    cards_.clear();
    // Without this the counts would go on from the last game: cardsOpened_ would pass from 9 to 10
    // and never equal the nine cards again.
    cardsOpened_ = winningOpened_ = 0;
    playing_ = true;
    if (openAllBut_) {
        openAllBut_->setVisible(true);
        addTween(tween::to(openAllBut_, kOpenAllBack, {{"alpha", 1}}));
    }
    // Fresh cards are added above everything else. Moving each in turn to index 1 pushes the
    // earlier ones up, so card 8 ends lowest and card 0 highest; in the grid they do not overlap.
    drawCards();
    // The cards go under the pay table and the buttons, as when first drawn.
    for (const auto& card : cards_) setChildIndex(card.get(), 1);
}
