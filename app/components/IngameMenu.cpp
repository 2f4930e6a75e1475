/*
 * Builds two columns with the same helpers: the icons, always shown, and the options, which join
 * the display tree only while open. Opening the options disables the icons and listens for touches
 * on the whole stage; the first finished touch runs the option it hit, if any, and closes the
 * list. Options are found by name, so a label's name and its key in actions_ must agree. Give up
 * and shop go out on the dispatcher, but the chat request is raised on the menu itself, so its
 * listeners must be attached there.
 */
#include "components/IngameMenu.h"

#include "components/BaseButton.h"
#include "controllers/AssetsController.h"
#include "controllers/LayoutController.h"
#include "controllers/LocalDataController.h"
#include "controllers/LocaleController.h"
#include "controllers/SoundController.h"
#include "controllers/UserInterfaceFactory.h"
#include "di/ServiceContainer.h"
#include "display/SliceImage.h"
#include "display/Stage.h"
#include "events/AppEvent.h"
#include "models/AppModel.h"
#include "ui/Label.h"

namespace {
constexpr double kTooltipWidth = 16, kTooltipHeight = 5;
const char* soundSkin(bool on) {
    return on ? "ingameSndIconEnabled" : "ingameSndIconDisabled";
}
}  // namespace

IngameMenu::IngameMenu(std::optional<display::Rectangle> layoutRect) : BaseComponent(layoutRect) {}

void IngameMenu::inject(di::Injector& in) {
    BaseComponent::inject(in);
    in.inject(appModel);
    in.inject(localData);
}

// The background has to stay child 0: layoutColumn stretches it and starts its stacking at child
// 1, and create() reads its width.
std::shared_ptr<display::Sprite> IngameMenu::makeColumn(const std::string& name) {
    auto column = std::make_shared<display::Sprite>();
    column->setName(name);
    auto bg = uiFactory->getS9Img("friendMenuBg");
    bg->setName("bg");
    column->addChild(bg);
    return column;
}

// Call it once all children are in, as it sizes the background around them. With margins of 10
// across and 8 down, a gap of 5 and children of 90 by 30 and 60 by 30, they land at (10, 8) and
// (25, 43), and the background becomes 110 by 81.
void IngameMenu::layoutColumn(display::Sprite& column) {
    // Children after the background stack top to bottom, centred, inside the margins.
    const double mx = layout->relWidth(MARGIN), my = layout->relHeight(MARGIN), gap = layout->relHeight(GAP);
    double width = 0;
    for (int i = 1; i < column.numChildren(); ++i)
        width = std::max(width, static_cast<double>(column.getChildAt(i)->width()));
    double y = my;
    for (int i = 1; i < column.numChildren(); ++i) {
        auto child = column.getChildAt(i);
        // A position places the pivot, so the scaled pivot is added to bring the child's top left
        // corner to the computed point.
        child->setPosition(
            static_cast<float>(mx + (width - child->width()) / 2 + child->pivotX() * child->scaleX()),
            static_cast<float>(y + child->pivotY() * child->scaleY()));
        y += child->height() + (i + 1 < column.numChildren() ? gap : 0);
    }
    auto bg = column.getChildAt(0);
    bg->setWidth(static_cast<float>(width + 2 * mx));
    bg->setHeight(static_cast<float>(y + my));
    // Set from the right edge, after the background has its width, so a wider column grows to the
    // left.
    column.setPosition(static_cast<float>(layout->relX(RIGHT) - bg->width()),
                       static_cast<float>(layout->relY(TOP)));
}

void IngameMenu::create() {
    // Must exist before the icon helper runs, which adds each button to it.
    main_ = makeColumn("ingameMainColumn");
    std::weak_ptr<display::DisplayObject> weak = weak_from_this();
    auto icon = [&](const std::string& skin, const std::string& name,
                    std::function<void(IngameMenu&)> action) {
        auto b = uiFactory->getButton(ICON_WIDTH, ICON_HEIGHT, std::nullopt, skin);
        b->setName(name);
        b->on(
            display::Event::TRIGGERED,
            [weak, action](di::Event&) {
                // The weak pointer makes a tap do nothing once the menu is gone, and the action
                // gets the menu as an argument instead of holding on to it.
                if (auto self = weak.lock()) action(static_cast<IngameMenu&>(*self));
            },
            this);
        main_->addChild(b);
        return b;
    };
    menuBut_ = icon("ingameMenuIcon", "ingameMenuIcon", [](IngameMenu& m) { m.openOptions(); });
    chatBut_ = icon("ingameChatIcon", "ingameChatIcon", [](IngameMenu& m) {
        di::Event e(CHAT_REQ);
        m.dispatchEvent(e);
    });
    // Without an audio controller the icon shows sound as on, and toggleSound does nothing.
    soundBut_ = icon(soundSkin(!audio || audio->soundIsOn()), "ingameSndIcon",
                     [](IngameMenu& m) { m.toggleSound(); });
    layoutColumn(*main_);
    addChild(main_);

    options_ = makeColumn("ingameOptionColumn");
    // Virtual, so a game's own options are added here too, after options_ exists and before the
    // column is measured.
    drawSubmenuButtons();
    layoutColumn(*options_);
    // Beside the icons, level with them: over them, the dimmed icons would show through the
    // options' labels.
    options_->setX(static_cast<float>(main_->x() - layout->relWidth(GAP) - options_->getChildAt(0)->width()));
    // Hidden by hand to give the first fade its starting point. The column is not added to the
    // menu until openOptions.
    options_->setAlpha(0);
    options_->setVisible(false);
    options_->setTouchable(false);

    // Comes last because the hint is placed from the laid out icon column and the chat icon.
    showChatTooltip();
}

void IngameMenu::drawSubmenuButtons() {
    addOption(GIVE_UP, [this] { giveUp(); });
    addOption(ITEM_SHOP, [this] { openShop(); });
}

void IngameMenu::addOption(const std::string& id, std::function<void()> action) {
    auto label = uiFactory->getLabel(locale->getTranslation(std::string("T_") + id), TEXT_SIZE, OPTION_WIDTH,
                                     OPTION_HEIGHT);
    // The name is what onStageTouch looks up in actions_, so ids must differ: a repeated id would
    // add a second label but replace the first one's action.
    label->setName(id);
    fitText(*label);
    label->setTouchable(true);
    options_->addChild(label);
    actions_[id] = std::move(action);
}

void IngameMenu::openOptions() {
    if (optionsOpen_ || !options_) return;
    optionsOpen_ = true;
    addChild(options_);
    options_->setTouchable(true);
    addTween(tween::to(options_, OPTIONS_FADE, {{"autoAlpha", 1}}));
    setEnabled(main_, false);
    if (auto* st = stage()) {
        // The stage is remembered because stage() may no longer return it when the listener has to
        // come off.
        watchedStage_ = st;
        stageToken_ = st->on(
            display::Event::TOUCH, [this](di::Event& e) { onStageTouch(e); }, this);
    }
}

void IngameMenu::onStageTouch(di::Event& e) {
    auto* touch = dynamic_cast<display::TouchEvent*>(&e);
    if (!touch || !optionsOpen_) return;
    for (const auto& t : touch->touches) {
        if (t.phase != display::TouchPhase::ENDED) continue;
        std::function<void()> action;
        // The touch may have hit something inside a label, so the search climbs through the
        // parents up to the menu. The contains() check keeps an object outside the options from
        // matching by name alone.
        for (auto* obj = t.target.get(); obj && obj != this; obj = obj->parent()) {
            auto it = actions_.find(obj->name());
            if (it != actions_.end() && options_->contains(obj)) {
                action = it->second;
                break;
            }
        }
        // The action is a copy taken from the map and runs before the list closes. A touch that
        // hit no option only closes it.
        if (action) action();
        closeOptions();
        return;
    }
}

void IngameMenu::closeOptions() {
    if (!optionsOpen_) return;
    optionsOpen_ = false;
    if (watchedStage_) watchedStage_->off(display::Event::TOUCH, stageToken_);
    watchedStage_ = nullptr;
    // Turned off at once, so the options take no taps while they fade.
    options_->setTouchable(false);
    std::weak_ptr<display::Sprite> weakOptions = options_;
    addTween(tween::to(options_, OPTIONS_FADE, {{"autoAlpha", 0}}, {.onComplete = [weakOptions] {
                           // Only taken off the menu, since options_ keeps the column for the next
                           // opening. The weak pointer stops the tween from keeping it alive.
                           if (auto o = weakOptions.lock()) o->removeFromParent();
                       }}));
    setEnabled(main_, true, 0.5, MAIN_ENABLE);
}

void IngameMenu::giveUp() {
    AppEvent e(AppEvent::GIVE_UP_REQUESTED);
    if (dispatcher) dispatcher->dispatchEvent(e);
}

void IngameMenu::openShop() {
    AppEvent e(AppEvent::OPEN_ITEM_SHOP);
    if (dispatcher) dispatcher->dispatchEvent(e);
}

void IngameMenu::toggleSound() {
    if (!audio) return;
    audio->setSound(!audio->soundIsOn());
    // Reads the state back after the change, so the icon shows what the controller holds. The new
    // skin takes the button's size while the old skin still defines it.
    auto skin = assets->getImage(soundSkin(audio->soundIsOn()));
    skin->setWidth(soundBut_->width());
    skin->setHeight(soundBut_->height());
    soundBut_->setDefaultSkin(skin);
}

void IngameMenu::showChatTooltip() {
    if (!localData || localData->getValue(CHAT_TOOLTIP_KEY, true)) return;
    // Saved before the hint is built, so later menus that find the key skip it.
    localData->saveValue(CHAT_TOOLTIP_KEY, "1", true);
    auto tip = std::make_shared<display::Sprite>();
    tip->setName("chatTooltip");
    tip->setTouchable(false);
    auto box = uiFactory->getS9Img("friendMenuBg");
    box->setWidth(static_cast<float>(layout->relWidth(kTooltipWidth)));
    box->setHeight(static_cast<float>(layout->relHeight(kTooltipHeight)));
    tip->addChild(box);
    auto text = uiFactory->getLabel(locale->getTranslation("T_ChatTooltip"), TEXT_SIZE * 0.6, kTooltipWidth,
                                    kTooltipHeight);
    fitText(*text);
    tip->addChild(text);
    const auto chatBounds = chatBut_->getBounds(this);
    // Left of the icons and level with the chat icon: with that icon at y 60 and 40 high, a box 30
    // high goes to 60 + (40 - 30) / 2 = 65.
    tip->setPosition(static_cast<float>(main_->x() - box->width()),
                     static_cast<float>(chatBounds.y + (chatBounds.height - box->height()) / 2));
    addChild(tip);
    // The delay holds the hint for 4 seconds before the half second fade begins.
    addTween(tween::to(tip, TOOLTIP_FADE, {{"autoAlpha", 0}}, {.delay = TOOLTIP_HOLD}));
}
