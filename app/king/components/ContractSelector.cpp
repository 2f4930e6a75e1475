/*
 * Keeps one set of buttons and shows it in two ways, as a choice of contract or as a badge for the
 * running game. Each button is stored with its home position and its contract, and that entry
 * drives both the event sent on a tap and the later lookups. Only a change of the model's state
 * switches the view; a tap just dispatches an event and leaves the buttons as they are. The choice
 * can be held back by a callback, which is polled until it returns false. create has to run before
 * model updates have any effect.
 */
#include "king/components/ContractSelector.h"

#include <algorithm>

#include "controllers/AssetsController.h"
#include "controllers/LayoutController.h"
#include "controllers/LocaleController.h"
#include "controllers/UserInterfaceFactory.h"
#include "display/Image.h"
#include "king/constants/C_CardSuit.h"
#include "king/constants/C_King.h"
#include "king/events/KingEvent.h"
#include "king/models/KingModel.h"
#include "ui/Events.h"
#include "ui/Label.h"

namespace {

// The trump strip and the block of negative buttons, percent of the layout rectangle.
constexpr display::Rectangle kTrumpStrip{25, 16, 50, 12};
// Only x and y are read for the cells; the size agrees with two columns of 18 and three rows of 9.
constexpr display::Rectangle kNegativeBlock{32, 35, 36, 27};
constexpr float kNegativeCellW = 18, kNegativeCellH = 9;

}  // namespace

ContractSelector::ContractSelector(display::Rectangle layoutRect)
    : BaseComponent(display::Rectangle{0, 0, layoutRect.width, layoutRect.height}) {
    setName("contractSelector");
}

ContractSelector::~ContractSelector() = default;

void ContractSelector::create() {
    // A filled list means the buttons exist already; without the factory or layout nothing is
    // built and the call can be repeated.
    if (!_buttons.empty() || !uiFactory || !layout) return;
    const display::Rectangle* rect = layoutRect();

    auto place = [&](Entry& entry, const display::Rectangle& cell) {
        auto& b = *entry.button;
        // With the pivot in the middle, a button is placed by its centre and shrinks around it
        // when it becomes the badge.
        b.setPivot(b.width() / 2, b.height() / 2);
        // The home position is kept because the badge moves away from it and showChoice has to
        // bring the button back.
        entry.origin = {static_cast<float>(layout->relX(cell.x + cell.width / 2, rect)),
                        static_cast<float>(layout->relY(cell.y + cell.height / 2, rect))};
        b.setPosition(entry.origin.x, entry.origin.y);
        addChild(entry.button);
        _buttons.push_back(entry);
    };

    // A quarter of 50 is 12.5, so the cells start at 25, 37.5, 50 and 62.5 percent.
    const float cellW = kTrumpStrip.width / 4;
    for (std::size_t i = 0; i < C_CardSuit::SUITS.size(); ++i) {
        const std::string suit(C_CardSuit::SUITS[i]);
        const display::Rectangle cell{kTrumpStrip.x + cellW * static_cast<float>(i), kTrumpStrip.y, cellW,
                                      kTrumpStrip.height};
        Entry e;
        e.button =
            uiFactory->getButton(cell.width, cell.height, std::nullopt, "trump_contract_" + suit, rect);
        e.button->data = suit;
        e.button->setName(trumpName(suit));
        e.contract = C_King::TRUMP;
        e.suit = suit;
        place(e, cell);
    }

    for (std::size_t i = 0; i < C_King::NEGATIVE_CONTRACTS.size(); ++i) {
        const std::int32_t id = C_King::NEGATIVE_CONTRACTS[i];
        // The cells fill row by row: index 3 is column 1, row 1, which gives x 32 + 18 = 50 and y
        // 35 + 9 = 44.
        const display::Rectangle cell{kNegativeBlock.x + kNegativeCellW * static_cast<float>(i % 2),
                                      kNegativeBlock.y + kNegativeCellH * static_cast<float>(i / 2),
                                      kNegativeCellW, kNegativeCellH};
        Entry e;
        e.button = uiFactory->getButton(cell.width, cell.height, std::nullopt, "negativeContractBut", rect);
        auto& b = *e.button;
        // The button's own size is the reference for the icon and label, so their percentages are
        // of the button and not of the table.
        const display::Rectangle own{0, 0, b.width(), b.height()};
        if (assets) {
            auto icon = assets->getImage("negative_contract_" + std::to_string(id));
            layout->propHeightScale(*icon, &own, 70);
            // Both offsets are taken from the button's height, so the icon sits in a square.
            icon->setPosition(static_cast<float>(layout->relHeight(22, &own)),
                              static_cast<float>(layout->relHeight(15, &own)));
            icon->setTouchable(false);
            b.addChild(icon);
        }
        // Without a locale the translation key itself is shown.
        const std::string text = locale ? locale->getTranslation("ContractName_" + std::to_string(id))
                                        : "ContractName_" + std::to_string(id);
        auto label = uiFactory->getLabel(text, 25, 50, 60, &own, "MyriadBoldCond", LABEL_COLOUR, "left");
        label->setPosition(static_cast<float>(layout->relX(40, &own)),
                           static_cast<float>(layout->relY(20, &own)));
        b.setLabel(label);
        b.data = id;
        b.setName(contractName(id));
        e.contract = id;
        place(e, cell);
    }

    // Listeners are attached once the list is complete. They hold an index, because pointers to
    // entries would break as the vector grows, and they check it, because destroy empties the
    // list.
    for (std::size_t i = 0; i < _buttons.size(); ++i) {
        BaseButton* raw = _buttons[i].button.get();
        raw->on(
            ui::Event::TRIGGERED,
            [this, i](di::Event&) {
                if (i < _buttons.size()) onTriggered(_buttons[i]);
            },
            this);
    }

    // Hidden and fully transparent, so that the first autoAlpha tween fades in from nothing.
    setAlpha(0);
    setVisible(false);
    setTouchable(false);
}

void ContractSelector::bindTo(const std::shared_ptr<KingModel>& model) {
    if (model_) model_->off(KingEvent::MODEL_UPDATE, this, &ContractSelector::onModelUpdate);
    model_ = model;
    // Forgetting the state makes the new model's first update count even if its state equals the
    // old one's. Nothing is redrawn until that update comes.
    _prevState.reset();
    if (model_) addMap(model_, KingEvent::MODEL_UPDATE, this, &ContractSelector::onModelUpdate);
}

// The result points into _buttons and is valid only until destroy clears the list.
const ContractSelector::Entry* ContractSelector::trumpButton(std::string_view suit) const {
    for (const auto& e : _buttons)
        if (e.contract == C_King::TRUMP && e.suit == suit) return &e;
    return nullptr;
}

const ContractSelector::Entry* ContractSelector::negativeButton(std::int32_t id) const {
    // Trump's id is shared by all the suit buttons, so a lookup by id alone would return the first
    // of them.
    if (id == C_King::TRUMP) return nullptr;
    for (const auto& e : _buttons)
        if (e.contract == id) return &e;
    return nullptr;
}

void ContractSelector::onTriggered(const Entry& entry) {
    if (!dispatcher) return;
    if (entry.contract == C_King::TRUMP) {
        KingEvent e(KingEvent::TRUMP_SELECTED, entry.suit);
        dispatcher->dispatchEvent(e);
    } else {
        KingEvent e(KingEvent::NEGATIVE_CONTRACT_SELECTED, entry.contract);
        dispatcher->dispatchEvent(e);
    }
}

void ContractSelector::onModelUpdate(di::Event&) {
    if (!model_ || _buttons.empty()) return;
    // Updates within the same state are ignored, so fades do not restart and the enabled buttons
    // are not worked out again.
    if (_prevState && *_prevState == model_->state) return;
    // A wait started for the earlier state must not bring up the choice in the new one.
    if (dealWait_) dealWait_->kill();
    dealWait_.reset();
    if (model_->isState(C_King::SELECT_CONTRACT)) {
        showChoice();
    } else if (model_->isState(C_King::GAME_RUNNING)) {
        showBadge();
    } else {
        setTouchable(false);
        addTween(tween::to(shared_from_this(), FADE, {{"autoAlpha", 0}}));
    }
    _prevState = model_->state;
}

void ContractSelector::showChoice() {
    // While cards are still flying the method calls itself again every 0.1 s. The polling is
    // needed because _prevState is already set by then, so further updates in this state would not
    // get here.
    if (dealing_ && dealing_()) {
        dealWait_ = tween::delayedCall(DEAL_POLL, [this] {
            // Cleared before the call, which may store a new wait in the same field.
            dealWait_.reset();
            if (!destroyed() && model_ && model_->isState(C_King::SELECT_CONTRACT)) showChoice();
        });
        addTween(dealWait_);
        return;
    }
    setTouchable(true);
    addTween(tween::to(shared_from_this(), FADE, {{"autoAlpha", 1}}));
    // With no local player, both counts are taken as used up and every button is dimmed.
    const KingPlayerModel* me = model_->me();
    const bool trumpLeft = me && me->trumpGamesRemaining > 0;
    const bool negativeLeft = me && me->negativeGamesRemaining > 0;
    for (auto& e : _buttons) {
        // A badge tween still running would drag the button away again after the reset. Alpha is
        // not in the list; setEnabled is given that value below.
        tween::killTweensOf(e.button, {"x", "y", "scaleX", "scaleY", "scale"});
        e.button->setPosition(e.origin.x, e.origin.y);
        e.button->setScale(1);
        bool enabled = trumpLeft;
        if (e.contract != C_King::TRUMP) {
            // A negative contract needs both a game left and its id in the model's list: with one
            // game left and a list of 2 and 5, only those two buttons are enabled.
            const auto& list = model_->negativeContracts;
            enabled =
                negativeLeft && list && std::find(list->begin(), list->end(), e.contract) != list->end();
        }
        setEnabled(e.button, enabled, DISABLED_ALPHA, FADE);
    }
}

void ContractSelector::showBadge() {
    // The badge only informs: nothing can be chosen while a game runs.
    setTouchable(false);
    addTween(tween::to(shared_from_this(), FADE, {{"autoAlpha", 1}}));
    // If nothing matches, badge is null and all the buttons fade out.
    const Entry* badge =
        model_->contract == C_King::TRUMP ? trumpButton(model_->trump) : negativeButton(model_->contract);
    const display::Rectangle* rect = layoutRect();
    for (auto& e : _buttons) {
        // Comparing addresses works because the lookup returned a pointer into this same vector.
        if (&e == badge) {
            e.button->setTouchable(false);
            // Opaque even when it was dimmed for this player: another seat chose it.
            addTween(tween::to(e.button, BADGE_MOVE,
                               {{"x", layout->relX(BADGE_X, rect)},
                                {"y", layout->relY(BADGE_Y, rect)},
                                {"scaleX", BADGE_SCALE},
                                {"scaleY", BADGE_SCALE},
                                {"autoAlpha", 1}},
                               {.ease = tween::ease::cubicInOut}));
        } else {
            setEnabled(e.button, false, 0, FADE);
        }
    }
}

void ContractSelector::destroy() {
    if (destroyed()) return;
    if (model_) model_->off(KingEvent::MODEL_UPDATE, this, &ContractSelector::onModelUpdate);
    // Dropping the callback also releases whatever it captured.
    dealing_ = nullptr;
    if (dealWait_) dealWait_->kill();
    dealWait_.reset();
    BaseComponent::destroy();
    _buttons.clear();
}
