/*
 * Builds the tournament window once and then keeps its widgets in step with the injected model.
 * draw() creates every widget with empty or placeholder content, subscribes to the dispatcher and
 * ends with applyModel(), which fills in everything except the countdown and runs again on each
 * TOURNAMENT_UPDATED. The countdown text is written by onTick() alone, so it stays empty until the
 * first tick. applyModel() decides whether sign-up is offered, and layoutButtons() then turns that
 * visibility into the contents and positions of the button row. Play and Sign-up only dispatch
 * events; neither changes the model here.
 */
#include "components/TournamentWin.h"

#include "components/BaseButton.h"
#include "components/DynamicList.h"
#include "components/TournamentRankItemRenderer.h"
#include "components/TournamentRulesWin.h"
#include "constants/C_Tournament.h"
#include "controllers/AssetsController.h"
#include "controllers/BaseGameController.h"
#include "controllers/LayoutController.h"
#include "controllers/LocaleController.h"
#include "controllers/UserInterfaceFactory.h"
#include "di/ServiceContainer.h"
#include "display/Image.h"
#include "display/SliceImage.h"
#include "display/Sprite.h"
#include "events/AppEvent.h"
#include "events/TimeEvent.h"
#include "models/Countdown.h"
#include "models/TournamentModel.h"
#include "ui/Label.h"
#include "ui/List.h"
#include "util/TimeUtil.h"

namespace {
// Relative sizes, converted by the layout. The box size is used twice, to draw the background and
// later to fit the tier symbol, so both uses must keep the same constants.
constexpr double kBoxWidth = 20, kBoxHeight = 30;
constexpr double kListWidth = 40, kListHeight = 30;
constexpr double kCoinHeight = 5, kPrizeSize = 3.5, kPrizeWidth = 14;
constexpr double kPhaseSize = 4, kPhaseWidth = 40, kPhaseHeight = 6;
constexpr double kHeaderHeight = 16;

// The text of a phase; a phase the app does not know has none.
const char* phaseKey(std::int32_t phase) {
    // A case added here also makes the phase count as known, which lets it show a countdown and,
    // unless it is the results phase, offer sign-up.
    switch (phase) {
        case C_Tournament::PHASE_UPCOMING:
            return "T_TournUpcoming";
        case C_Tournament::PHASE_RUNNING:
            return "T_TournRunning";
        case C_Tournament::PHASE_RESULTS:
            return "T_TournResults";
        default:
            return nullptr;
    }
}

bool knownPhase(std::int32_t phase) {
    return phaseKey(phase) != nullptr;
}
}  // namespace

TournamentWin::TournamentWin() : BaseWindow(std::nullopt, true) {
    setName("tournamentWin");
}

void TournamentWin::inject(di::Injector& in) {
    BaseWindow::inject(in);
    try {
        in.inject(tournamentModel);
    } catch (const di::ServiceNotFound&) {
        // The model is optional: applyModel() and onTick() return early when it is null, so the
        // widgets keep the content draw() gave them.
        tournamentModel.reset();  // an empty window
    }
}

void TournamentWin::draw() {
    startRow();
    box_ = std::make_shared<display::Sprite>();
    box_->setName("tierBox");
    auto boxBg = uiFactory->getS9Img("blackButBg");
    layout->setRelativeSize(*boxBg, kBoxWidth, kBoxHeight);
    box_->addChild(boxBg);
    // Placeholder texture; applyModel() swaps in the one for the model's tier and does the scaling
    // and centring.
    tierSymbol_ = assets->getImage("tier_symbol_0");
    tierSymbol_->setName("tierSymbol");
    box_->addChild(tierSymbol_);
    auto coin = assets->getImage("coin");
    coin->setName("prizeCoin");
    layout->propHeightScale(*coin, nullptr, kCoinHeight);
    // Bottom left corner of the box, one relative unit in from each edge. Being added after the
    // symbol, the coin is drawn over it where they overlap.
    coin->setPosition(static_cast<float>(layout->relWidth(1)),
                      static_cast<float>(boxBg->height() - coin->height() - layout->relHeight(1)));
    box_->addChild(coin);
    prize_ = uiFactory->getLabel("", kPrizeSize, kPrizeWidth, kCoinHeight, nullptr, "MyriadBold", 0xFFFFFF,
                                 "left");
    prize_->setName("prizePool");
    prize_->setPosition(coin->x() + coin->width() + static_cast<float>(layout->relWidth(0.5)), coin->y());
    box_->addChild(prize_);
    addElement(box_);

    // A list that reports its size before it has rows, so the row places it by that.
    list_ = std::make_shared<DynamicList>(
        static_cast<float>(layout->relWidth(kListWidth)), static_cast<float>(layout->relHeight(kListHeight)),
        static_cast<float>(layout->relHeight(TournamentRankItemRenderer::ROW_HEIGHT)), 0.0f);
    list_->setName("tournamentRankList");
    list_->setHorizontalScrollPolicy(ui::ScrollPolicy::Off);
    list_->setItemRendererFactory([] { return std::make_shared<TournamentRankItemRenderer>(); });
    addElement(list_);
    endRow();

    phaseText_ = uiFactory->getLabel("", kPhaseSize, kPhaseWidth, kPhaseHeight, nullptr, "MyriadBold");
    phaseText_->setName("phaseText");
    addElement(phaseText_);
    countdownText_ = uiFactory->getLabel("", kPhaseSize, kPhaseWidth, kPhaseHeight, nullptr, "MyriadBold");
    countdownText_->setName("countdownText");
    addElement(countdownText_);

    // The row is kept because layoutButtons() later takes the sign-up button out of it and puts it
    // back.
    buttonRow_ = startRow();
    rulesBut_ = uiFactory->getButton(BUT_WIDTH, BUT_HEIGHT, locale->getTranslation("T_Rules"), "blueBut");
    rulesBut_->setName("rulesBut");
    rulesBut_->on(
        display::Event::TRIGGERED,
        [this](di::Event&) {
            if (gameController) gameController->displayWindow(std::make_shared<TournamentRulesWin>());
        },
        this);
    addElement(rulesBut_);
    playBut_ = uiFactory->getButton(BUT_WIDTH, BUT_HEIGHT, locale->getTranslation("T_Play"), "greenBut");
    playBut_->setName("playBut");
    playBut_->on(
        display::Event::TRIGGERED,
        [this](di::Event&) {
            // A second tap while the window is already closing must not start another game.
            if (closeStarted()) return;
            close();
            AppEvent e(AppEvent::START_GAME_IN_TOURNAMENT_TIER);
            if (dispatcher) dispatcher->dispatchEvent(e);
        },
        this);
    addElement(playBut_);
    signUpBut_ = uiFactory->getButton(BUT_WIDTH, BUT_HEIGHT, std::string(), "redBut");
    signUpBut_->setName("signUpBut");
    // Passed as the reference for the coin and the fee label, so their sizes and gaps follow the
    // button instead of the screen.
    const display::Rectangle butRect{0, 0, signUpBut_->width(), signUpBut_->height()};
    auto butCoin = assets->getImage("coin");
    butCoin->setName("signUpCoin");
    layout->propHeightScale(*butCoin, &butRect, 60);
    butCoin->setPosition(static_cast<float>(layout->relWidth(8, &butRect)),
                         (signUpBut_->height() - butCoin->height()) / 2);
    signUpBut_->addChild(butCoin);
    signUpLabel_ = uiFactory->getLabel("", 50, 55, 80, &butRect, "MyriadBold", 0xFFFFFF, "left");
    signUpLabel_->setName("signUpFee");
    signUpLabel_->setPosition(
        butCoin->x() + butCoin->width() + static_cast<float>(layout->relWidth(4, &butRect)),
        (signUpBut_->height() - signUpLabel_->height()) / 2);
    // The label lies on top of the button, so it must let touches through to it.
    signUpLabel_->setTouchable(false);
    signUpBut_->addChild(signUpLabel_);
    signUpBut_->on(
        display::Event::TRIGGERED,
        [this](di::Event&) {
            // The window stays open and the button stays visible; it goes away when a later
            // applyModel() finds signedUp set.
            AppEvent e(AppEvent::SIGN_UP_TOURNAMENT_REQ);
            if (dispatcher) dispatcher->dispatchEvent(e);
        },
        this);
    addElement(signUpBut_);
    endRow();

    if (dispatcher) {
        addMap(dispatcher, TimeEvent::TICK, this, &TournamentWin::onTick);
        addMap(dispatcher, AppEvent::TOURNAMENT_UPDATED, this, &TournamentWin::applyModel);
    }
    // Must come last, since applyModel() uses the list, the labels and all three buttons.
    applyModel();
}

void TournamentWin::drawAfterSizing() {
    drawCloseBut();
    drawHeader("tournament_header", kHeaderHeight, 50, 0, locale->getTranslation("T_Tournament"));
}

void TournamentWin::applyModel() {
    // phaseText_ is null until draw() has run, so a call before that does nothing.
    if (!tournamentModel || !phaseText_) return;
    const TournamentModel& m = *tournamentModel;
    const char* key = phaseKey(m.phase);
    phaseText_->setText(key ? locale->getTranslation(key) : std::string());
    signUpLabel_->setText(std::to_string(m.fee));

    const float boxWidth = static_cast<float>(layout->relWidth(kBoxWidth));
    tierSymbol_->setTexture(assets->getTexture("tier_symbol_" + std::to_string(m.tier)));
    // The image has to take the new texture's size, and the scale left by the previous call has to
    // be reset, before the width and height are measured below.
    tierSymbol_->readjustSize();
    const auto boxHeight = static_cast<float>(layout->relHeight(kBoxHeight));
    tierSymbol_->setScale(1);
    if (tierSymbol_->width() > 0 && tierSymbol_->height() > 0) {
        // The box's width, unless that would make it taller than the box.
        tierSymbol_->setScale(std::min(boxWidth / tierSymbol_->width(), boxHeight / tierSymbol_->height()));
    }
    tierSymbol_->setX((boxWidth - tierSymbol_->width()) / 2);
    tierSymbol_->setY((boxHeight - tierSymbol_->height()) / 2);

    // Sign-up is offered while the tournament is ahead or running and the player is not in it.
    const bool offerSignUp = knownPhase(m.phase) && m.phase != C_Tournament::PHASE_RESULTS && !m.signedUp;
    // Set before layoutButtons(), which reads the visibility back to decide whether the button
    // belongs in the row.
    signUpBut_->setVisible(offerSignUp);
    list_->setDataProvider(ui::ListCollection::of(m.rankings));
    list_->redrawRenderers();
    prize_->setText(std::to_string(m.prizePool));
    layoutButtons();
}

void TournamentWin::layoutButtons() {
    // The row holds only the buttons shown; the column centres it by what it holds.
    const bool offerSignUp = signUpBut_->visible();
    // The parent checks make repeated calls harmless. A removed button stays alive through
    // signUpBut_, so it can return when sign-up is offered again.
    if (offerSignUp && signUpBut_->parent() != buttonRow_.get()) buttonRow_->addChild(signUpBut_);
    if (!offerSignUp && signUpBut_->parent() == buttonRow_.get()) buttonRow_->removeChild(signUpBut_.get());
    float x = 0;
    const auto gap = static_cast<float>(layout->relWidth(AUTO_STEP_X));
    // Left to right order. With buttons 100 wide and a gap of 10 they stand at 0, 110 and 220;
    // without sign-up the first two keep their places.
    for (const auto& b : {rulesBut_, playBut_, signUpBut_}) {
        if (b->parent() != buttonRow_.get()) continue;
        b->setX(x);
        x += b->width() + gap;
    }
}

void TournamentWin::onTick() {
    if (!tournamentModel || !countdownText_) return;
    const TournamentModel& m = *tournamentModel;
    // Every phase counts to its end; the results' end is the next tournament's start. A phase the
    // app does not know has no time.
    const bool counts = knownPhase(m.phase);
    // A missing countdown counts as zero, and a negative remainder is clamped to zero below, so a
    // known phase that has run out shows zero time until the model is updated.
    const std::int32_t secs = m.phaseCountdown ? m.phaseCountdown->getSecondsRemaining() : 0;
    countdownText_->setText(counts ? TimeUtil::secsToHMS(std::max(0, secs)) : std::string(" "));
}
