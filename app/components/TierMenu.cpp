/*
 * Lays the tier cards side by side on one long strip and moves that strip to show a page at a
 * time. Arrows and swipes go through previousPage and nextPage, which check the bounds, to flip,
 * which animates; setPage jumps the strip instead. Cards off the current page are hidden as well
 * as shifted away. Fees, prizes, the player's money, the tournament tier and online counts come
 * from the injected models and login data, and refreshTiers and onOnlinePlayersUpdated pass them
 * to cards that already exist. inject has to come before create, which reads the fee tables.
 */
#include "components/TierMenu.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "components/TierInfo.h"
#include "controllers/AssetsController.h"
#include "controllers/BaseGameController.h"
#include "controllers/LayoutController.h"
#include "di/ServiceContainer.h"
#include "display/Quad.h"
#include "display/SwipeGesture.h"
#include "events/AppEvent.h"
#include "models/AppModel.h"
#include "models/OnlineModel.h"
#include "models/TournamentModel.h"
#include "ui/Button.h"
#include "ui/Events.h"

namespace {

// With four tiers per page a slot is 25% of the menu, the card 15.5%, and 4.75% stays free on each
// side.
constexpr double kSlotCardShare = 0.62;
constexpr double kCardHeight = 70, kCardTop = 20;
constexpr double kArrowHeight = 20;
constexpr double kSwipeMinOffset = 5, kSwipeMinVelocity = 0.5;
// The tournament phase in which its results are shown: no tier carries the ribbon then.
constexpr std::int32_t kResultsPhase = 2;

// The online counts, once the online model carries them.
template <class M>
const std::vector<std::int32_t>* onlineCounts(const M& model) {
    // Tested at compile time: when the model type has no such member, this branch is dropped
    // instead of failing to compile. That works only because the function is a template.
    if constexpr (requires { model.onlinePlayers; }) {
        return &model.onlinePlayers;
    } else {
        return nullptr;
    }
}

// An empty result means the model has no such member, and the caller turns to the login data.
template <class M>
std::optional<std::int32_t> modelTier(const M& model) {
    if constexpr (requires { model.tier; }) {
        return model.tier;
    } else {
        return std::nullopt;
    }
}

template <class M>
std::optional<std::int32_t> modelPhase(const M& model) {
    if constexpr (requires { model.phase; }) {
        return model.phase;
    } else {
        return std::nullopt;
    }
}

}  // namespace

// At least one tier per page, since the page arithmetic divides by this number.
TierMenu::TierMenu(display::Rectangle layoutRect, std::int32_t tiersPerPage, std::string itemEvent,
                   bool itemsEnabled)
    : BaseComponent(layoutRect),
      tiersPerPage_(std::max<std::int32_t>(1, tiersPerPage)),
      itemEvent_(std::move(itemEvent)),
      itemsEnabled_(itemsEnabled) {}

TierMenu::~TierMenu() {
    if (swipe_) swipe_->detach();
}

void TierMenu::inject(di::Injector& in) {
    BaseComponent::inject(in);
    in.inject(appModel);
    in.inject(tournamentModel);
    in.inject(onlineModel);
    in.inject(gameController, "gameController");
}

// The tournament model comes first, then the login data; with neither, -1 matches no card.
std::int32_t TierMenu::tournamentTier() const {
    if (tournamentModel) {
        if (auto t = modelTier(*tournamentModel)) return *t;
    }
    return gameController ? gameController->loginData.tournamentTier : -1;
}

std::int32_t TierMenu::tournamentPhase() const {
    if (tournamentModel) {
        if (auto p = modelPhase(*tournamentModel)) return *p;
    }
    return gameController ? gameController->loginData.tournamentPhase : -1;
}

float TierMenu::pageOffset(std::int32_t page) const {
    // On a menu 800 wide, page 2 puts the strip at -1600.
    return -static_cast<float>(page) * layoutRect()->width;
}

void TierMenu::create() {
    const auto* r = layoutRect();
    setName("tierMenu");

    // An invisible area the size of the menu, so its extent does not depend on which cards are
    // showing.
    auto backdrop = std::make_shared<display::Quad>(r->width, r->height, 0x000000);
    backdrop->setAlpha(0);
    backdrop->setPosition(r->x, r->y);
    addChild(backdrop);

    strip_ = std::make_shared<display::Sprite>();
    strip_->setName("tierStrip");
    addChild(strip_);

    // A card needs both a fee and a prize, so the shorter table sets the number. Pages are rounded
    // up: 10 tiers at four per page make (10 + 3) / 4 = 3 pages.
    const std::size_t count = std::min(appModel->ENTRY_FEES.size(), appModel->PRIZES.size());
    // Another number of tiers than the usual twelve still pages cleanly: the last page may be short.
    totalPages_ = std::max<std::int32_t>(
        1, static_cast<std::int32_t>((count + static_cast<std::size_t>(tiersPerPage_) - 1) /
                                     static_cast<std::size_t>(tiersPerPage_)));
    page_ = std::clamp(page_, 0, totalPages_ - 1);

    const double slot = 100.0 / tiersPerPage_;
    const double cardWidth = kSlotCardShare * slot;
    const display::Rectangle cardRect{0, 0, static_cast<float>(layout->relWidth(cardWidth, r)),
                                      static_cast<float>(layout->relHeight(kCardHeight, r))};
    const std::int32_t tier = tournamentTier();
    for (std::size_t i = 0; i < count; ++i) {
        const auto id = static_cast<std::int32_t>(i);
        auto card = std::make_shared<TierInfo>(id, appModel->ENTRY_FEES[i], appModel->PRIZES[i], cardRect,
                                               itemEvent_, itemsEnabled_);
        // The card joins the strip before create, which already uses its services.
        strip_->addChild(card);
        card->create();
        card->setTournamentData(tier);
        // Positions run on past the first page: at four per page, card 5 sits at 4.75 + 125 =
        // 129.75% of the menu's width and comes into view when the strip moves one page left.
        card->setPosition(static_cast<float>(layout->relX((slot - cardWidth) / 2 + slot * id, r)),
                          static_cast<float>(layout->relY(kCardTop, r)));
        // Integer division gives the page: card 5 of four per page is on page 1.
        const bool shown = id / tiersPerPage_ == page_;
        card->setAlpha(shown ? 1.0f : 0.0f);
        card->setVisible(shown);
        cards_.push_back(card);
    }
    strip_->setX(pageOffset(page_));

    // A menu with disabled items has neither arrows nor swipe; its pages change through setPage.
    if (itemsEnabled_) {
        leftArrow_ = makeArrow(false);
        leftArrow_->setName("tierArrowLeft");
        leftArrow_->setPosition(r->x - leftArrow_->width(), r->y + (r->height - leftArrow_->height()) / 2);
        leftArrow_->on(ui::Event::TRIGGERED, this, &TierMenu::previousPage);
        addChild(leftArrow_);

        rightArrow_ = makeArrow(true);
        rightArrow_->setName("tierArrowRight");
        // Mirrored about its own left edge, so its origin is its right edge.
        rightArrow_->setPosition(r->x + r->width + rightArrow_->width(),
                                 r->y + (r->height - rightArrow_->height()) / 2);
        rightArrow_->on(ui::Event::TRIGGERED, this, &TierMenu::nextPage);
        addChild(rightArrow_);
        updateArrows();

        // shared_from_this needs the menu to be held by a shared_ptr already, so this belongs in
        // create and not in the constructor.
        swipe_ = std::make_shared<display::SwipeGesture>(shared_from_this());
        swipe_->minOffset = static_cast<float>(layout->relWidth(kSwipeMinOffset));
        swipe_->minVelocity = static_cast<float>(layout->relWidth(kSwipeMinVelocity));
        swipe_->on(display::SwipeGesture::RECOGNIZED, this, &TierMenu::onSwipe);
    }

    addMap(onlineModel, AppEvent::MODEL_UPDATED, this, &TierMenu::onOnlinePlayersUpdated);
}

// Both pictures are scaled to the same height, so the arrow keeps its size when it is disabled.
std::shared_ptr<ui::Button> TierMenu::makeArrow(bool mirrored) {
    auto active = assets->getImage("arrowActive");
    auto inactive = assets->getImage("arrowDisabled");
    layout->propHeightScale(*active, nullptr, kArrowHeight);
    layout->propHeightScale(*inactive, nullptr, kArrowHeight);
    auto arrow = std::make_shared<ui::Button>(active);
    arrow->setDisabledSkin(inactive);
    if (mirrored) arrow->setScaleX(-1);
    return arrow;
}

void TierMenu::destroy() {
    // The gesture is detached and its listener removed before the base class tears the menu down,
    // so no swipe reaches a destroyed menu.
    if (swipe_) {
        swipe_->detach();
        swipe_->offAll(this);
    }
    BaseComponent::destroy();
}

void TierMenu::updateArrows() {
    if (leftArrow_) leftArrow_->setEnabled(page_ > 0);
    if (rightArrow_) rightArrow_->setEnabled(page_ < totalPages_ - 1);
}

// A duration of 0 applies the alpha at once, otherwise it is tweened. Both ways visibility follows
// alpha, so a fully faded card is also hidden.
void TierMenu::showPageCards(std::int32_t page, double alpha, double duration) {
    for (const auto& card : cards_) {
        if (card->tierId() / tiersPerPage_ != page) continue;
        if (duration <= 0) {
            card->setAlpha(static_cast<float>(alpha));
            card->setVisible(alpha > 0);
        } else {
            addTween(tween::to(card, duration, {{"autoAlpha", alpha}}));
        }
    }
}

// The bounds are checked here and in nextPage, because flip itself moves without checking.
void TierMenu::previousPage() {
    if (page_ > 0) flip(-1);
}

void TierMenu::nextPage() {
    if (page_ < totalPages_ - 1) flip(+1);
}

void TierMenu::onSwipe(display::SwipeEvent& e) {
    // Dragging to the right pulls the previous page into view, just as the strip would follow the
    // finger.
    if (e.offsetX > 0) {
        previousPage();
    } else {
        nextPage();
    }
}

// Cards take no touches while the strip slides, so a tap cannot join a tier that is moving away.
// The callback holds its own pointer to the strip and turns touches back on at the end.
void TierMenu::flip(std::int32_t delta) {
    strip_->setTouchable(false);
    showPageCards(page_, 0, FLIP_DURATION);
    // Must stand between the two calls: the first fades out the old page, the second fades in the
    // new one.
    page_ += delta;
    showPageCards(page_, 1, FLIP_DURATION);
    auto strip = strip_;
    addTween(tween::to(strip_, FLIP_DURATION, {{"x", pageOffset(page_)}},
                       {.onComplete = [strip] { strip->setTouchable(true); }}));
    updateArrows();
}

// Ignored before create has made the cards. An out-of-range page is clamped: with 3 pages, 7
// becomes 2. The old page vanishes at once and the strip jumps; only the new cards fade in.
void TierMenu::setPage(std::int32_t page) {
    if (cards_.empty()) return;
    page = std::clamp(page, 0, totalPages_ - 1);
    showPageCards(page_, 0, 0);
    page_ = page;
    showPageCards(page_, 1, FLIP_DURATION);
    strip_->setX(pageOffset(page_));
}

void TierMenu::onOnlinePlayersUpdated() {
    // Without a model, or with one that carries no counts, the cards keep what they show.
    const auto* counts = onlineModel ? onlineCounts(*onlineModel) : nullptr;
    if (!counts) return;
    // The online list comes from the server: entries beyond the cards have nowhere to go.
    const std::size_t n = std::min(counts->size(), cards_.size());
    for (std::size_t i = 0; i < n; ++i) cards_[i]->setOnlineUsers((*counts)[i]);
}

void TierMenu::refreshTiers() {
    const auto& fees = appModel->ENTRY_FEES;
    const auto& prizes = appModel->PRIZES;
    // During the results phase -1 takes the ribbon off every card.
    const std::int32_t tier = tournamentPhase() == kResultsPhase ? -1 : tournamentTier();
    for (const auto& card : cards_) {
        // The tier id doubles as the index into both tables.
        const auto i = static_cast<std::size_t>(card->tierId());
        // A later login may bring other tables; the card must show what joining will charge.
        const bool known = i < fees.size() && i < prizes.size();
        // Has to come before the money check below, which compares the card's own fee: with 500 in
        // hand a fee of 500 is allowed and 501 locks the card. Until the local player is known,
        // the lock stays as it was.
        if (known) card->setAmounts(fees[i], prizes[i]);
        // A tier the live tables no longer have cannot be started.
        if (appModel->localPlayer) card->enabled(known && card->entryFee() <= appModel->localPlayer->money);
        card->setTournamentData(tier);
    }
}
