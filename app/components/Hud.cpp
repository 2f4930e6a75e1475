/*
 * Builds the bar along the top of the screen and keeps its mail and language controls current.
 * create() must place things in order: the money panel gives the deeds button its place, and from
 * the right edge inwards the sound switch, the rank button, the flags and the mail button each
 * build on the one before. Deeds, rank and mail taps go out as events on the dispatcher, while
 * sound and language go straight to their controllers. An open language list holds a listener on
 * the stage, which must come off when the list closes or the bar goes.
 */
#include "components/Hud.h"

#include <algorithm>
#include <any>
#include <optional>

#include "components/Avatar.h"
#include "components/BaseButton.h"
#include "components/MoneyPanel.h"
#include "controllers/AssetsController.h"
#include "controllers/BaseGameController.h"
#include "controllers/LayoutController.h"
#include "controllers/LocaleController.h"
#include "controllers/SoundController.h"
#include "controllers/UserInterfaceFactory.h"
#include "di/ServiceContainer.h"
#include "display/Image.h"
#include "display/Stage.h"
#include "events/AppEvent.h"
#include "models/MailModel.h"
#include "tween/Manager.h"
#include "ui/Button.h"
#include "ui/Events.h"

namespace {

// Drop from one flag to the next, as given to relHeight: the flags sit 0, 7, 14 and so on below
// the first.
constexpr double kLanguageStep = 7;
constexpr double kEdgeMargin = 2, kDeedsGap = 1.5;

// The mail state, once the mail model carries it; until then the login's unread count stands in.
template <class M>
std::optional<bool> modelInitialized(const M& model) {
    // The test is settled at compile time and depends on M being a template parameter; in an
    // ordinary function, naming a missing member would not compile. An empty result sends the
    // caller to the login data.
    if constexpr (requires { model.initialized; }) {
        return static_cast<bool>(model.initialized);
    } else {
        return std::nullopt;
    }
}

template <class M>
std::optional<bool> modelNewMessages(const M& model) {
    if constexpr (requires { model.newMessages; }) {
        return static_cast<bool>(model.newMessages);
    } else {
        return std::nullopt;
    }
}

// Both objects need the same parent, since their y values are compared directly. With other at y
// 10 and 40 high, an obj 20 high goes to 10 + (40 - 20) / 2 = 20.
void centreOn(display::DisplayObject& obj, const display::DisplayObject& other) {
    obj.setY(other.y() + (other.height() - obj.height()) / 2);
}

}  // namespace

Hud::Hud(display::Rectangle layoutRect) : BaseComponent(layoutRect) {}

Hud::~Hud() {
    stopWatchingStage();
}

void Hud::inject(di::Injector& in) {
    BaseComponent::inject(in);
    in.inject(mailModel);
    in.inject(gameController, "gameController");
}

// Tells whether the mail state is known, not whether there is mail: a login count of 0 still gives
// true, so the button appears but does not flash.
bool Hud::mailInitialized() const {
    if (mailModel) {
        if (auto v = modelInitialized(*mailModel)) return *v;
    }
    return gameController && gameController->loginData.newMessages.has_value();
}

bool Hud::hasNewMessages() const {
    if (mailModel) {
        if (auto v = modelNewMessages(*mailModel)) return *v;
    }
    // A missing count is taken as 0, so no count and 0 both give false, while 3 gives true.
    return gameController && gameController->loginData.newMessages.value_or(0) > 0;
}

// The bar must already be owned by a shared_ptr here, because the slide at the end calls
// shared_from_this().
void Hud::create() {
    const auto* r = layoutRect();
    setName("hud");

    // The wood runs across the whole bar; its height follows from its aspect.
    auto wood = assets->getImage("woodTop");
    wood->setName("woodTop");
    layout->propWidthScale(*wood, r, 100);
    layout->horizontalAlignCenter(*wood, r);
    wood->setY(r->y);
    wood->setTouchable(false);
    addChild(wood);

    avatar_ = std::make_shared<Avatar>(layout->subRect(37.5, 5, 25, 10, r), false);
    addChild(avatar_);
    avatar_->create();

    moneyPanel_ = std::make_shared<MoneyPanel>(layout->subRect(3, 2, 20, 10));
    addChild(moneyPanel_);
    moneyPanel_->create();
    // Measured after the panel has built itself, and in the bar's own coordinates, so the deeds
    // button and the sound switch can be placed from it.
    const display::Rectangle money = moneyPanel_->getBounds(this);

    deedsButton_ = uiFactory->getButton(10, 8, std::nullopt, "deedsIcon");
    deedsButton_->setName("deedsButton");
    deedsButton_->setX(money.right() + static_cast<float>(layout->relWidth(kDeedsGap)));
    deedsButton_->setY(money.y + (money.height - deedsButton_->height()) / 2);
    deedsButton_->on(ui::Event::TRIGGERED, [this](di::Event&) {
        AppEvent ev(AppEvent::LOAD_DEEDS_REQ);
        dispatcher->dispatchEvent(ev);
    });
    addChild(deedsButton_);

    soundToggle_ = uiFactory->getToggleButton(6.5, nullptr, "butSoundOn", "butSoundOff");
    soundToggle_->setName("soundToggle");
    // Set before the CHANGE listener is added, so showing the stored state does not write it back
    // to the audio controller.
    soundToggle_->setSelected(audio->soundIsOn());
    layout->horizontalAlignRight(*soundToggle_, nullptr, kEdgeMargin);
    soundToggle_->setY(money.y + (money.height - soundToggle_->height()) / 2);
    soundToggle_->on(ui::Event::CHANGE, [this](di::Event&) { audio->setSound(soundToggle_->isSelected()); });
    addChild(soundToggle_);
    const float gap = soundToggle_->width() / 4;

    rankButton_ = uiFactory->getButton(8, 8, std::nullopt, "rankIcon");
    rankButton_->setName("rankButton");
    rankButton_->setX(soundToggle_->x() - gap - rankButton_->width());
    centreOn(*rankButton_, *soundToggle_);
    rankButton_->on(ui::Event::TRIGGERED, [this](di::Event&) {
        di::Event ev(SHOW_RANKING_WINDOW);
        dispatcher->dispatchEvent(ev);
    });
    addChild(rankButton_);

    // The current language first, then the others in their usual order, round the list.
    const auto& locales = LocaleController::LOCALES;
    const int count = static_cast<int>(locales.size());
    // Stays 0 when the current language is not in the list, which then begins with the first
    // locale.
    int current = 0;
    for (int i = 0; i < count; ++i) {
        if (locale->currentLocale() == locales[static_cast<std::size_t>(i)]) current = i;
    }
    float flagsLeft = rankButton_->x();
    for (int k = 0; k < count; ++k) {
        // Wraps past the end of the list: with three locales and current 1, k = 0, 1, 2 gives the
        // indices 1, 2, 0.
        const int index = (current + k) % count;
        auto flag = uiFactory->getButton(6, 6, std::nullopt,
                                         std::string("flags_") + locales[static_cast<std::size_t>(index)]);
        flag->setName(std::string("flag_") + locales[static_cast<std::size_t>(index)]);
        // Kept as a plain int, the exact type onLanguageTap asks for; with another type its
        // any_cast would give null and the tap would do nothing.
        flag->data = index;
        flag->setX(rankButton_->x() - gap - flag->width());
        centreOn(*flag, *soundToggle_);
        flag->setY(flag->y() + static_cast<float>(layout->relHeight(kLanguageStep * k)));
        // Only the current language shows while the list is closed. The others start hidden and
        // untouchable, the state setLanguageListOpen fades them out of.
        if (k > 0) {
            flag->setAlpha(0);
            flag->setVisible(false);
            flag->setTouchable(false);
        }
        flag->on(ui::Event::TRIGGERED, this, &Hud::onLanguageTap);
        addChild(flag);
        // The flags share their right edge but may differ in width, so the mail button is placed
        // from the leftmost one.
        flagsLeft = std::min(flagsLeft, flag->x());
        languageButtons_.push_back(flag);
    }

    // Decided once, while the bar is built. Without the button, applyMailState and mailFlashing
    // have nothing to work on.
    if (mailInitialized()) {
        mailButton_ = uiFactory->getButton(8, 8, std::nullopt, "mailIcon");
        mailButton_->setName("mailButton");
        mailButton_->setX(flagsLeft - gap - mailButton_->width());
        centreOn(*mailButton_, *soundToggle_);
        mailButton_->on(ui::Event::TRIGGERED, [this](di::Event&) {
            AppEvent ev(AppEvent::SHOW_MAIL_REQ);
            dispatcher->dispatchEvent(ev);
        });
        addChild(mailButton_);
    }

    // The bar already stands at its final place; the tween starts it one bar height higher and
    // brings it back. With y 0 and a height of 80 it slides from -80 to 0.
    addTween(tween::from(shared_from_this(), SLIDE_DURATION, {{"y", y() - r->height}},
                         {.ease = tween::ease::strongOut}));

    addMap(mailModel, AppEvent::MODEL_UPDATED, this, &Hud::applyMailState);
    applyMailState();
}

bool Hud::mailFlashing() const {
    return mailButton_ && tween::isTweening(mailButton_->defaultSkin());
}

// Can run any number of times, as it puts the icon back to its resting state before deciding
// whether to flash.
void Hud::applyMailState() {
    if (!mailButton_) return;
    auto skin = std::dynamic_pointer_cast<display::Image>(mailButton_->defaultSkin());
    if (!skin) return;
    // The running flash is stopped before the colour is reset; otherwise it would go on tinting
    // the icon after the messages are read.
    tween::killTweensOf(skin, {"color"});
    skin->setColor(0xFFFFFF);
    if (!hasNewMessages()) return;
    // White to red and back, the last pass ending white.
    addTween(tween::to(skin, 1.0, {tween::Prop::colour("color", MAIL_FLASH_TINT)},
                       {.ease = tween::ease::linear, .repeat = MAIL_FLASH_PASSES - 1, .yoyo = true}));
}

void Hud::onLanguageTap(di::Event& e) {
    auto* button = dynamic_cast<BaseButton*>(e.target);
    const int* index = button ? std::any_cast<int>(&button->data) : nullptr;
    if (!index) return;
    // Another language rebuilds the screen, this bar included.
    auto keepAlive = shared_from_this();
    locale->setLocale(*index);
    // The switch may have destroyed this bar; keepAlive keeps the object valid for this check, and
    // a destroyed bar must not start new tweens. If the bar is still there, the tap just opens or
    // closes the list.
    if (destroyed()) return;
    setLanguageListOpen(!langListOpen_);
}

void Hud::setLanguageListOpen(bool open) {
    langListOpen_ = open;
    // Starts at 1 because flag 0, the current language, stays visible and touchable. Touch follows
    // the new state at once, so a flag that is fading out takes no more taps.
    for (std::size_t k = 1; k < languageButtons_.size(); ++k) {
        const auto& flag = languageButtons_[k];
        flag->setTouchable(open);
        addTween(tween::to(flag, LANGUAGE_FADE, {{"autoAlpha", open ? 1.0 : 0.0}}));
    }
    if (open) {
        watchStageForClose();
    } else {
        stopWatchingStage();
    }
}

void Hud::watchStageForClose() {
    // Drops an earlier listener first, so that opening twice never leaves two on the stage.
    stopWatchingStage();
    display::Stage* s = stage();
    if (!s) return;
    auto stagePtr = s->shared_from_this();
    stage_ = stagePtr;
    stageToken_ = stagePtr->on(display::Event::TOUCH, [this](di::Event& e) {
        auto& te = static_cast<display::TouchEvent&>(e);
        for (const auto& t : te.touches) {
            if (t.phase != display::TouchPhase::ENDED) continue;
            // A flag's own tap opens, closes or switches; everything else closes the list.
            for (const auto& flag : languageButtons_) {
                // Left to onLanguageTap, which toggles the list: closing it here as well could
                // make that toggle open it again.
                if (flag->visible() && flag->getBounds(nullptr).contains(t.globalX, t.globalY)) return;
            }
            // Closing takes this very listener off the stage, so the handler returns right after
            // it and looks at no further touches.
            setLanguageListOpen(false);
            return;
        }
    });
}

// Harmless to repeat: a token of 0 or an expired stage means there is nothing to remove. The weak
// pointer lets the stage go before the bar does.
void Hud::stopWatchingStage() {
    if (auto s = stage_.lock(); s && stageToken_) s->off(display::Event::TOUCH, stageToken_);
    stageToken_ = 0;
    stage_.reset();
}

void Hud::destroy() {
    stopWatchingStage();
    BaseComponent::destroy();
}
