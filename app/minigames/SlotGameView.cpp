/*
 * Runs the slot machine from the reply in the AppModel: create checks it and stacks reels, front,
 * button, glow and pay table. A press leads through startSpin to beginStop, which hands each reel
 * its symbol; the reels then stop by themselves and raise STOP, and onReelStop counts them down to
 * the win or the end buttons. The steps are linked by delayed calls, so closing_ and the call
 * names matter: they keep a late call from acting on a screen that is going away. resetGame
 * readies the same reels and button for another reply.
 */
#include "minigames/SlotGameView.h"

#include <string>

#include "controllers/AssetsController.h"
#include "controllers/LayoutController.h"
#include "controllers/SoundController.h"
#include "controllers/UserInterfaceFactory.h"
#include "display/Image.h"
#include "events/AppEvent.h"
#include "events/ParticleEvent.h"
#include "minigames/MiniGameReply.h"
#include "minigames/MiniGameTitle.h"
#include "minigames/Reel.h"
#include "minigames/SlotSpinButton.h"
#include "minigames/SlotsSymbol.h"
#include "models/AppModel.h"
#include "tween/Manager.h"
#include "ui/Label.h"

namespace {
constexpr double kReelWidth = 16.5, kReelTop = 23.9;
// Left edges in percent of the machine's back picture, one per reel. A change to C_Slot::REELS
// needs a matching entry here, as create indexes this array by reel.
constexpr double kReelLeft[] = {26.1, 47.6, 68.8};
const display::Rectangle kSpinButRect{45, 71.6f, 21.3f, 17.1f};
constexpr double kPrizeSize = 5, kPrizeWidth = 6.1, kPrizeHeight = 6, kPrizeLeft = 10.7, kPrizeRaise = 3.6;
constexpr double kRows[] = {7.2, 14.7, 22.3, 29.7, 37.1, 44.5, 52, 59.4, 67.1, 74.4};
constexpr double kFade = 0.2;
const display::Rectangle kTitlePlaque{21, 2.78f, 76, 15.7f};
// Counted from the press, the reels start at 0.3, 0.6 and 0.9, well before STOP_AT. The stop
// orders then go out kStopStep apart.
constexpr double kSpinSoundAt = 0.4, kSpinSoundTime = 4, kFirstReel = 0.3, kReelStep = 0.3, kStopStep = 0.5;
constexpr int kShakeFrames = 3;
constexpr double kShakeHeight = 1, kShakeMod = 0.7;
// Counted from the last stop. After a win the coins come at 2 and the buttons at 3; without one
// the buttons come at 1.5, there being nothing to wait for.
constexpr double kGlowDelay = 1.2, kGlowTime = 0.3, kPulseAt = 2, kWinButtonsAt = 3, kButtonsAt = 1.5;
// Keep the glow's repeats odd: the first run and 11 repeats make 12 swings, so the last one goes
// back down and leaves the glow hidden. At 0.3 each they take 3.6 and end 4.8 after the last stop,
// behind the buttons.
constexpr int kGlowRepeats = 11, kWinPulse = 11;
}  // namespace

SlotGameView::SlotGameView(std::optional<display::Rectangle> layoutRect) : BaseView(layoutRect) {
    _viewAssetIds = {"./dynamic/slot.xml", "./dynamic/slot.png"};
}

void SlotGameView::create() {
    // A refused reply leaves reels_, spinBut_ and glow_ null and built_ false, which is why
    // resetGame asks built_ first.
    if (!appModel || !MiniGameReply::slotFits(*appModel)) return MiniGameReply::refuse(*this, "slot");
    built_ = true;
    auto bg = assets->getImage("slotsBg");
    bg->setName("slotsBg");
    layout->propWidthScale(*bg, nullptr, 100);
    layout->verticalAlignMiddle(*bg);
    addChild(bg);

    machine_ = std::make_shared<display::Sprite>();
    machine_->setName("machine");
    auto back = assets->getImage("slotMachineBack");
    back->setName("slotMachineBack");
    machine_->addChild(back);
    addChild(machine_);
    // Fitted while the machine holds just its back picture, so the reels, front and button added
    // later do not affect its scale. The next line replaces the vertical place, standing the
    // machine on the bottom edge.
    layout->putInRect(*machine_, {0, 0, 100, 100});
    machine_->setY(static_cast<float>(layout->relY(100)) - machine_->height());
    // Bounds in the machine's own coordinates, used for everything added to machine_. Such parts
    // move with it when it shakes.
    const display::Rectangle backLocal{0, 0, back->width(), back->height()};

    for (int i = 0; i < C_Slot::REELS; ++i) {
        auto reel = std::make_shared<Reel>();
        reel->setName("reel" + std::to_string(i));
        machine_->addChild(reel);
        reel->create();
        layout->propWidthScale(*reel, &backLocal, kReelWidth);
        reel->setPosition(static_cast<float>(layout->relX(kReelLeft[i], &backLocal)),
                          static_cast<float>(layout->relY(kReelTop, &backLocal)));
        reel->on(
            Reel::STOP, [this](di::Event&) { onReelStop(); }, this);
        reels_[static_cast<std::size_t>(i)] = reel;
    }
    // Added after the reels to be drawn over them, and before the spin button, which stays on top.
    auto front = assets->getImage("slotMachineFront");
    front->setName("slotMachineFront");
    front->setTouchable(false);
    layout->setToRectangle(*front, {0, 0, 100, 100}, &backLocal);
    machine_->addChild(front);
    machine_->addChild(
        MiniGameTitle::make(*this, "T_SlotTitle", front->getBounds(machine_.get()), kTitlePlaque));

    spinBut_ = std::make_shared<SlotSpinButton>();
    spinBut_->setName("spinBut");
    machine_->addChild(spinBut_);
    spinBut_->create();
    layout->putInRect(*spinBut_, kSpinButRect, &backLocal);
    spinBut_->on(
        display::Event::TRIGGERED, [this](di::Event&) { startSpin(); }, this);

    // The same picture measured in the screen's coordinates, because the glow and the pay table
    // are children of the screen and not of machine_. They therefore stay still while the machine
    // shakes.
    const display::Rectangle backRect = back->getBounds(this);
    glow_ = assets->getImage("slotLogoGlowing");
    glow_->setName("slotLogoGlowing");
    layout->setToRectangle(*glow_, {0, 0, 100, 100}, &backRect);
    glow_->setVisible(false);
    glow_->setAlpha(0);
    glow_->setTouchable(false);
    addChild(glow_);
    drawPayTable(backRect);

    setClipRect(display::Rectangle{0, 0, static_cast<float>(layout->relWidth(100)),
                                   static_cast<float>(layout->relHeight(100))});
    addTween(tween::from(shared_from_this(), kFade, {{"alpha", 0}}));
}

void SlotGameView::drawPayTable(const display::Rectangle& backRect) {
    auto table = std::make_shared<display::Sprite>();
    table->setName("payTable");
    // The table's picture is stretched over the whole back and lies above the machine, so if it
    // took touches it would catch the presses meant for the spin button.
    table->setTouchable(false);
    auto pic = assets->getImage("slotPayTable");
    pic->setName("slotPayTable");
    layout->setToRectangle(*pic, {0, 0, 100, 100}, &backRect);
    table->addChild(pic);
    const auto& prizes = appModel->slotPrizes;
    const std::size_t n = prizes.size();
    // The last prize goes on the top row: with ten prizes, row 0 shows prizes[9] at 7.2 - 3.6 =
    // 3.6 percent of the height, and row 9 shows prizes[0].
    for (std::size_t i = 0; i < n && i < std::size(kRows); ++i) {
        auto label = uiFactory->getLabel(std::to_string(prizes[n - 1 - i]), kPrizeSize, kPrizeWidth,
                                         kPrizeHeight, &backRect, "AmCap", 0xFFFFFF, "center");
        label->setName("prize" + std::to_string(i));
        // Five digits are wider than the column of the pay table.
        fitText(*label);
        layout->setPosition(*label, kPrizeLeft, kRows[i] - kPrizeRaise, &backRect);
        table->addChild(label);
    }
    addChild(table);
}

// Sets up the whole run at once as delayed calls. Sound and reels are held weakly, so a call that
// comes after they are gone does nothing.
void SlotGameView::startSpin() {
    if (closing_ || destroyed()) return;
    audio->playSound("click");
    std::weak_ptr<SoundController> sound = audio;
    addTween(tween::delayedCall(kSpinSoundAt,
                                [sound] {
                                    if (auto s = sound.lock())
                                        s->playSoundForTime("spinSound", kSpinSoundTime);
                                },
                                {this, "spinSound"}));
    for (int i = 0; i < C_Slot::REELS; ++i) {
        std::weak_ptr<Reel> weak = reels_[static_cast<std::size_t>(i)];
        addTween(tween::delayedCall(kFirstReel + kReelStep * i,
                                    [weak] {
                                        if (auto r = weak.lock()) r->spin();
                                    },
                                    {this, "spinReel"}));
    }
    // Set to the full number at the press, though the reels start later, so that onReelStop can
    // count down from three whatever the order of the stops.
    reelsSpinning_ = C_Slot::REELS;
    // Not registered with the screen (destroy would run it to its end on a screen going away):
    // it is cancelled by name when the screen goes.
    tween::delayedCall(STOP_AT, [this] { beginStop(); }, {this, "beginStop"});
}

// Sends the stop orders at 0, 0.5 and 1 after STOP_AT, that is 3, 3.5 and 4 after the press. A
// reel given its symbol still has to slow down, so its STOP comes later than the order.
void SlotGameView::beginStop() {
    if (closing_ || destroyed()) return;
    for (int i = 0; i < C_Slot::REELS; ++i) {
        std::weak_ptr<Reel> weak = reels_[static_cast<std::size_t>(i)];
        // Read now and captured by value, so the delayed call does not go back to the model.
        // slotFits has made sure there is one symbol per reel.
        const int symbol = appModel->slotSymbols[static_cast<std::size_t>(i)];
        std::weak_ptr<SoundController> sound = audio;
        addTween(tween::delayedCall(kStopStep * i,
                                    [weak, symbol, sound] {
                                        if (auto r = weak.lock()) r->setFinalSymbolId(symbol);
                                        if (auto s = sound.lock()) s->playSound("reelStop");
                                    },
                                    {this, "stopReel"}));
    }
}

void SlotGameView::onReelStop() {
    if (closing_) return;
    shake(machine_, kShakeFrames, layout->relHeight(kShakeHeight), kShakeMod);
    // Each stop shakes the machine, but the first two end here (3 to 2, 2 to 1); the third brings
    // the count to 0 and goes on to the result.
    if (--reelsSpinning_ > 0) return;
    if (appModel->moneyReward > 0) {
        AppEvent gained(AppEvent::MONEY_GAINED);
        dispatcher->dispatchEvent(gained);
        tween::Vars glow;
        glow.delay = kGlowDelay;
        glow.yoyo = true;
        glow.repeat = kGlowRepeats;
        // The glow waits hidden; the automatic alpha shows it for the swing and hides it at its end.
        addTween(tween::to(glow_, kGlowTime, {{"autoAlpha", 1}}, glow));
        addTween(tween::delayedCall(kPulseAt,
                                    [this] {
                                        // Calls registered with addTween are run to their end when
                                        // the screen is destroyed, so this can run during closing.
                                        // It must then start no pulses or coins.
                                        if (closing_) return;
                                        for (const auto& reel : reels_) {
                                            const auto& cell = reel->getFinalSymbol();
                                            // A reel has no final cell until it has been told a
                                            // symbol, nor after resetFinalSymbol.
                                            if (!cell) continue;
                                            cell->pulseSymbol(kWinPulse);
                                            ParticleEvent coins(ParticleEvent::ANIMATE, cell, "coin");
                                            dispatcher->dispatchEvent(coins);
                                        }
                                    },
                                    {this, "winPulse"}));
        addTween(tween::delayedCall(kWinButtonsAt,
                                    [this] {
                                        if (!closing_) showButtons(AppEvent::SLOT_GAME_REQ);
                                    },
                                    {this, "buttons"}));
    } else {
        addTween(tween::delayedCall(kButtonsAt,
                                    [this] {
                                        if (!closing_) showButtons(AppEvent::SLOT_GAME_REQ);
                                    },
                                    {this, "buttons"}));
    }
}

void SlotGameView::resetGame() {
    // A reply that comes while the screen still loads is played by its create.
    if (!built_) return;
    if (!MiniGameReply::slotFits(*appModel)) return MiniGameReply::refuse(*this, "slot");
    // Forgets the cells of the last game, so getFinalSymbol gives null until a reel has its new
    // symbol and an old cell cannot be pulsed as a win.
    for (const auto& reel : reels_)
        if (reel) reel->resetFinalSymbol();
    if (spinBut_) spinBut_->activate();
}

void SlotGameView::destroy() {
    if (destroyed()) return;
    // Must be set before BaseView::destroy, which finishes the registered calls: they test
    // closing_ and would otherwise show buttons or send coins from a dying screen.
    closing_ = true;
    // This call holds a bare `this` and is not registered with the screen, so nothing else here
    // cancels it. Left pending, it would run on a screen already freed. The key must match the
    // name given in startSpin.
    tween::Manager::current().killDelayedCallsTo(tween::CallKey(this, "beginStop"));
    BaseView::destroy();
}
