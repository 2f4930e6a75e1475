/*
 * Builds a pop-up window in a fixed order and takes it down again. create stacks the shade,
 * background and content column, lets draw fill the column, sizes the background round it, then
 * lets drawAfterSizing place headers, buttons and decorations before the whole is fitted to the
 * screen. AlertWindow shows the split: its text is added in draw, its header and OK button after
 * sizing. Content added late stretches the background, while decorations reserve their final
 * bounds before they animate. Closing runs once, through a fade, and ends in the game controller's
 * hideWindow.
 */
#include "components/BaseWindow.h"

#include <algorithm>

#include "components/BaseButton.h"
#include "constants/C_Duration.h"
#include "controllers/AdvertiseController.h"
#include "controllers/AssetsController.h"
#include "controllers/BaseGameController.h"
#include "controllers/LayoutController.h"
#include "controllers/LocaleController.h"
#include "controllers/UserInterfaceFactory.h"
#include "di/ServiceContainer.h"
#include "display/Quad.h"
#include "events/AppEvent.h"
#include "events/ParticleEvent.h"
#include "ui/Label.h"
#include "ui/Layout.h"

namespace {

constexpr double kElementGap = 0.5;  // between the money row's parts, percent of the screen width
constexpr double kHeaderGrow = 0.8, kHeaderDelay = 0.4;
constexpr double kHeaderLabelText = 0.8;
constexpr double kBannerTextSize = 40, kBannerLabelWidth = 72, kBannerLabelHeight = 55;
// The label's box is centred on the banner: 14 percent on the left, 72 of width, and 14 left over
// on the right.
constexpr double kBannerLabelX = 14, kBannerLabelY = 7.5;
constexpr double kBannerSlide = 10, kBannerDuration = 0.4, kBannerDelay = 0.4;
constexpr double kCloseButHeight = 7;
constexpr double kCloseButCornerX = 0.23, kCloseButCornerY = 0.27;
constexpr double kPileRight = 0.15, kPileDown = 0.0625;
constexpr double kPileGrow = 1.1, kPileDelay = 0.5;

// The object's size as currently scaled, placed at the origin, to serve as the base for
// percentages. Its real position is left out, so a label laid out with it must be positioned
// separately.
display::Rectangle fullRect(const display::DisplayObject& obj) {
    return {0, 0, obj.width(), obj.height()};
}

}  // namespace

BaseWindow::BaseWindow(std::optional<display::Rectangle> layoutRect, bool modal)
    : BaseComponent(layoutRect), modal_(modal) {}

// Must run before create, which uses the layout, factory and asset services without checking them.
// The two services taken here are checked for null where they are used.
void BaseWindow::inject(di::Injector& in) {
    BaseComponent::inject(in);
    in.inject(gameController, "gameController");
    in.inject(advertiseController, "advertise");
}

// Needs a window already held by a shared pointer, because the fade-in tween takes one. The
// background texture id is read here, so a subclass sets it earlier, as AlertWindow does in its
// constructor.
void BaseWindow::create() {
    setAlpha(0);
    if (modal_) {
        auto shade = std::make_shared<display::Quad>(static_cast<float>(layout->relWidth(100)),
                                                     static_cast<float>(layout->relHeight(100)), 0x000000);
        shade->setAlpha(SHADE_ALPHA);
        // fitOnScreen finds the shade by this name, both to leave it out of the measuring and to
        // stretch it afterwards.
        shade->setName("shade");
        addChild(shade);
    }
    _winBackground = uiFactory->getS9Img(_winBgTexId);
    _winBackground->setName("winBackground");
    addChild(_winBackground);

    auto column = std::make_shared<ui::VerticalLayout>();
    column->horizontalAlign = ui::HAlign::Center;
    _container = std::make_shared<ui::LayoutGroup>(column);
    _container->setName("content");
    addChild(_container);

    draw();
    sizeBackground();
    drawAfterSizing();
    fitOnScreen();
}

// Adds the object's present bounds, in the window's own coordinates, to the area that fitOnScreen
// must show. Call it once the object has its final place and scale but before its entrance tween
// is made, since that tween starts from a collapsed or shifted state.
void BaseWindow::reserveOnScreen(const display::DisplayObject& obj) {
    const display::Rectangle b = obj.getBounds(this);
    reserved_ = reserved_ ? reserved_->united(b) : b;
}

// Called last in create, so that what drawAfterSizing added is measured too. The comparison with
// the screen takes the window to be still at the origin and at scale 1.
void BaseWindow::fitOnScreen() {
    // A window laid out by the screen's width grows taller than a wide phone's screen, and its
    // banner reaches past the top: the whole window is then shrunk about the screen's centre so
    // that all of it shows, a margin from the edges. The shade still covers the screen.
    display::Rectangle all = reserved_.value_or(backgroundBounds());
    for (const auto& child : children()) {
        if (child->name() == "shade" || !child->visible()) continue;
        // Still to animate in: counted where it ends (reserved), not where it starts.
        if (!tween::tweensOf(child.get()).empty()) continue;
        all = all.united(child->getBounds(this));
    }
    const display::Rectangle& screen = layout->visVP;
    const float margin = static_cast<float>(layout->relHeight(FIT_MARGIN));
    const display::Rectangle room{screen.x + margin, screen.y + margin, screen.width - 2 * margin,
                                  screen.height - 2 * margin};
    // With nothing to show there is nothing to fit, and the divisions below would have a zero
    // divisor.
    if (all.width <= 0 || all.height <= 0) return;
    // The margin is not enforced here: a window that touches the screen's edge without crossing it
    // stays as it is.
    if (all.left() >= screen.left() && all.top() >= screen.top() && all.right() <= screen.right() &&
        all.bottom() <= screen.bottom())
        return;
    // On a 1000 x 500 screen with a margin of 10 the room is 980 x 480, so a window of 600 x 600
    // gets 480 / 600 = 0.8. A window small enough for the room but lying partly off the screen
    // keeps scale 1 and is only moved.
    const float k = std::min({1.0f, room.width / all.width, room.height / all.height});
    setScaleX(k);
    setScaleY(k);
    // The position makes up for the scaling, which is about the window's origin. With k = 0.8,
    // content centred at 500 and the room's centre at 500, x becomes 500 - 400 = 100.
    setX(room.x + room.width / 2 - k * (all.x + all.width / 2));
    setY(room.y + room.height / 2 - k * (all.y + all.height / 2));
    if (auto shade = getChildByName("shade")) {
        // The shade is a child and shrinks with the window, so the screen's rectangle is converted
        // back to window units. For x = 100 and k = 0.8 the left edge is -125, which lands on -125
        // * 0.8 + 100 = 0, and a width of 1000 becomes 1250.
        shade->setPosition((screen.x - x()) / k, (screen.y - y()) / k);
        shade->setWidth(screen.width / k);
        shade->setHeight(screen.height / k);
    }
}

void BaseWindow::sizeBackground() {
    addTween(tween::to(shared_from_this(), C_Duration::WIN_FADEIN, {{"autoAlpha", 1}}));
    // Closes a row that draw left open, so that later elements do not join it.
    endRow();
    layout->horizontalAlignCenter(*_container);
    layout->verticalAlignMiddle(*_container);
    // Both margins are taken from the screen's width.
    const double hMargin = layout->relWidth(H_MARGIN);
    const double vMargin = layout->relWidth(V_MARGIN);
    // Content 300 wide at x = 350 with a margin of 40 gives a background 380 wide at x = 310.
    _winBackground->setWidth(static_cast<float>(_container->width() + 2 * hMargin));
    _winBackground->setHeight(static_cast<float>(_container->height() + 2 * vMargin));
    _winBackground->setPosition(static_cast<float>(_container->x() - hMargin),
                                static_cast<float>(_container->y() - vMargin));
    // Until this is set encloseLateContent does nothing; from here on each added element may
    // enlarge the background.
    sized_ = true;
}

void BaseWindow::encloseLateContent() {
    // What is added to the column after sizing (the main buttons) goes below the last row; the
    // background grows down to keep it inside, with the same margin as above the content, rather
    // than leave the buttons hanging over its border.
    // A row of buttons wider than the content widens it the same way, about the same centre.
    if (!sized_ || !_winBackground || !_container) return;
    const double bottom = _container->y() + _container->height() + layout->relWidth(V_MARGIN);
    const double top = _winBackground->y();
    // The background only grows. With its top at 100 and a height of 200, content ending at 340
    // plus a margin of 20 gives 360, so the height becomes 260.
    if (bottom > top + _winBackground->height()) _winBackground->setHeight(static_cast<float>(bottom - top));
    const double width = _container->width() + 2 * layout->relWidth(H_MARGIN);
    if (width > _winBackground->width()) {
        // The column grew to the right from where it stood: it is centred on the screen again.
        layout->horizontalAlignCenter(*_container);
        // The centre is read before the width changes. A background at 310, 380 wide, is centred
        // on 500; widened to 460 it moves to 270 and keeps that centre.
        const double centre = _winBackground->x() + _winBackground->width() / 2.0;
        _winBackground->setWidth(static_cast<float>(width));
        _winBackground->setX(static_cast<float>(centre - width / 2));
    }
}

display::Rectangle BaseWindow::backgroundBounds() const {
    return _winBackground ? _winBackground->getBounds(this) : display::Rectangle{};
}

// --- rows -------------------------------------------------------------------------------------

std::shared_ptr<display::Sprite> BaseWindow::startRow() {
    auto row = std::make_shared<display::Sprite>();
    _container->addChild(row);
    // Elements go into this row until endRow or the next startRow. The row joins the column while
    // still empty.
    _currentRow = row;
    return row;
}

// Without an open row the element goes straight into the column; otherwise it joins the row. The
// first element of a row, or one added with autoX off, keeps the x it came with.
void BaseWindow::addElement(const display::DisplayObjectPtr& element, bool autoX, double stepX) {
    if (!element) return;
    if (!_currentRow) {
        _container->addChild(element);
        encloseLateContent();
        return;
    }
    if (autoX && _currentRow->numChildren() > 0) {
        // A step of -1 stands for the default one. In a row 200 wide with a step worth 20, the
        // next element is set at 220.
        const double step = layout->relWidth(stepX == -1 ? AUTO_STEP_X : stepX);
        element->setX(static_cast<float>(_currentRow->width() + step));
    }
    _currentRow->addChild(element);
    encloseLateContent();
}

void BaseWindow::endRow() {
    _currentRow.reset();
    encloseLateContent();
}

// Takes percentages of the screen's width and height. The quad is hidden and serves only to take
// up room, in the open row or, without one, in the column.
std::shared_ptr<display::DisplayObject> BaseWindow::addSpacer(double width, double height) {
    auto spacer = std::make_shared<display::Quad>(static_cast<float>(layout->relWidth(width)),
                                                  static_cast<float>(layout->relHeight(height)));
    spacer->setVisible(false);
    addElement(spacer);
    return spacer;
}

// The button closes the window when it reports its tap. The handler holds the window weakly, so it
// neither keeps the window alive nor acts on one that is gone.
std::shared_ptr<BaseButton> BaseWindow::addButton(const std::string& butText, const std::string& butTexture) {
    auto button = uiFactory->getButton(BUT_WIDTH, BUT_HEIGHT, butText, butTexture);
    std::weak_ptr<display::DisplayObject> weak = weak_from_this();
    button->on(
        display::Event::TRIGGERED,
        [weak](di::Event&) {
            if (auto self = weak.lock()) static_cast<BaseWindow&>(*self).close();
        },
        this);
    addElement(button);
    return button;
}

// Call it with no row open: the spacers and the line go through addElement and would otherwise
// land in that row. A spacer height of zero or less leaves that spacer out.
void BaseWindow::addHorizontalSeparator(double width, double spacerAboveHeight, double spacerBelowHeight) {
    if (spacerAboveHeight > 0) addSpacer(1, spacerAboveHeight);
    auto separator = assets->getImage("horSeparator");
    separator->setName("horSeparator");
    layout->propWidthScale(*separator, nullptr, width);
    addElement(separator);
    if (spacerBelowHeight > 0) addSpacer(1, spacerBelowHeight);
}

void BaseWindow::addMoneyRewardRow(std::int64_t money) {
    startRow();
    auto icon = assets->getImage("coin");
    icon->setName("moneyIcon");
    layout->propHeightScale(*icon, nullptr, ICON_HEIGHT);
    _moneyIcon = icon;

    // The hidden quad pads the icon to the width of the amount's box, so that icon and number meet
    // near the row's middle. With a box of 200 and an icon of 60 it is 140 wide; an icon wider
    // than the box still gets a quad of width 1.
    auto spacer = std::make_shared<display::Quad>(
        static_cast<float>(std::max(1.0, layout->relWidth(TF_ICON_WIDTH) - icon->width())), 1.0f);
    spacer->setVisible(false);
    addElement(spacer);
    addElement(icon, true, kElementGap);
    auto amount = uiFactory->getLabel(std::to_string(money), TF_ICON_HEIGHT, TF_ICON_WIDTH, ICON_HEIGHT,
                                      nullptr, "MyriadBold", 0xFFFFFF, "left");
    amount->setName("moneyAmount");
    addElement(amount, true, kElementGap);
    endRow();
}

// Availability is asked once, when the row is built. Without an advert the row is still added, but
// empty.
void BaseWindow::addAdvertisingButton() {
    startRow();
    if (advertiseController && advertiseController->adForCoinsIsAvailable()) {
        auto button =
            uiFactory->getButton(BUT_WIDTH, BUT_HEIGHT, locale->getTranslation("T_WatchAd"), "blueBut");
        button->setName("watchAdBut");
        // The handler is stored in the button itself, so a strong pointer here would keep the
        // button alive in a cycle.
        std::weak_ptr<BaseButton> weakBut = button;
        button->on(
            display::Event::TRIGGERED,
            [this, weakBut](di::Event&) {
                if (auto b = weakBut.lock()) b->setVisible(false);
                if (advertiseController) advertiseController->playVideoAd(nullptr, true);
            },
            this);
        addElement(button);
    }
    endRow();
}

// --- against the background -------------------------------------------------------------------

std::shared_ptr<display::Image> BaseWindow::drawHeader(const std::string& texId, double height, double x,
                                                       double y, const std::optional<std::string>& labelText,
                                                       const display::Rectangle* labelRect) {
    // The background must have its size by now, as the header's place is given in percent of it.
    // Draw headers from drawAfterSizing, not from draw.
    const display::Rectangle bg = backgroundBounds();
    auto image = assets->getImage(texId);
    image->setName("header");
    // A decoration: it reaches over the window's edge and must not catch the touches of what
    // lies under it (the buttons added after sizing).
    image->setTouchable(false);
    // The pivot is in unscaled units, so it is set while the image still has its natural size,
    // before the height is scaled.
    image->setPivot(image->width() / 2, image->height() / 2);
    layout->propHeightScale(*image, nullptr, height);
    image->setPosition(static_cast<float>(layout->relX(x, &bg)), static_cast<float>(layout->relY(y, &bg)));
    addChild(image);

    std::shared_ptr<ui::Label> label;
    if (labelText) {
        const display::Rectangle lr = labelRect ? *labelRect : UserInterfaceFactory::DEF_LABEL_RECT;
        const display::Rectangle pic = fullRect(*image);
        // The text size follows the label's height: a height of 50 percent of the picture gives a
        // text of 40 percent.
        label = uiFactory->getLabel(*labelText, kHeaderLabelText * lr.height, lr.width, lr.height, &pic,
                                    "MyriadBold");
        label->setName("headerLabel");
        label->setTouchable(false);
        // A header's words in some languages are longer than its picture is wide.
        fitText(*label);
        // With its pivot in the middle, the label shares the picture's centre and both grow from
        // the same point.
        label->setPivot(label->boxWidth() / 2, label->boxHeight() / 2);
        label->setPosition(image->x(), image->y());
        addChild(label);
    }
    reserveOnScreen(*image);
    if (label) reserveOnScreen(*label);
    const tween::Vars grow{.delay = kHeaderDelay, .ease = tween::ease::elasticOut};
    if (label) addTween(tween::from(label, kHeaderGrow, {{"scaleX", 0}, {"scaleY", 0}}, grow));
    addTween(tween::from(image, kHeaderGrow, {{"scaleX", 0}, {"scaleY", 0}}, grow));
    return image;
}

std::shared_ptr<display::Image> BaseWindow::drawBannerHeader(const std::string& labelText,
                                                             display::Rectangle headerRect,
                                                             std::uint32_t color) {
    const display::Rectangle bg = backgroundBounds();
    auto banner = assets->getImage("windowHeader");
    banner->setName("bannerHeader");
    // Only the size of the header rectangle matters: the banner is scaled to fit it and then
    // placed on the background's top edge.
    layout->putInRect(*banner, headerRect, &bg);
    // Here the banner is already scaled, so half of the texture's size is used rather than half of
    // the banner's width.
    banner->setPivot(banner->texture() ? banner->texture()->width() / 2 : 0,
                     banner->texture() ? banner->texture()->height() / 2 : 0);
    banner->setPosition(static_cast<float>(layout->relX(50, &bg)),
                        static_cast<float>(layout->relY(-BANNER_LIFT, &bg)));
    addChild(banner);

    // Taken after the banner is placed, since the label's position and size are percentages of
    // these bounds.
    const display::Rectangle bb = banner->getBounds(this);
    auto label = uiFactory->getLabel(labelText, kBannerTextSize, kBannerLabelWidth, kBannerLabelHeight, &bb,
                                     "MyriadBold", color);
    label->setName("bannerLabel");
    fitText(*label);
    layout->setPosition(*label, kBannerLabelX, kBannerLabelY, &bb);
    addChild(label);

    reserveOnScreen(*banner);
    reserveOnScreen(*label);
    const double lift = layout->relHeight(kBannerSlide);
    for (const display::DisplayObjectPtr& obj :
         {display::DisplayObjectPtr(banner), display::DisplayObjectPtr(label)}) {
        // Both parts start the same distance above their final place and move as one. With a lift
        // of 80, an object resting at 120 starts at 40.
        addTween(tween::from(obj, kBannerDuration, {{"y", obj->y() - lift}, {"alpha", 0}},
                             {.delay = kBannerDelay, .ease = tween::ease::strongOut}));
    }
    return banner;
}

std::shared_ptr<BaseButton> BaseWindow::drawCloseBut() {
    auto skin = assets->getImage("closeBut");
    layout->propHeightScale(*skin, nullptr, kCloseButHeight);
    auto button = std::make_shared<BaseButton>(skin);
    button->setName("closeBut");
    // This button does not come from the factory, so its click sound has to be set by hand.
    button->audio = audio;
    button->clickSoundId = "click";
    button->setUseHandCursor(true);
    button->setPivot(button->width() / 2, button->height() / 2);

    const display::Rectangle bg = backgroundBounds();
    float cornerW = 0, cornerH = 0;
    if (_winBackground && _winBackground->texture()) {
        const display::Rectangle& grid = _winBackground->grid();
        // The corner is what the nine-slice grid leaves at the top right. For a texture 100 wide
        // and a grid at 30, 30 sized 40 x 40, it is 30 by 30, and the button's centre lies 6.9 in
        // from the right edge and 8.1 below the top. Without a texture the centre sits exactly on
        // the background's corner.
        cornerW = _winBackground->texture()->width() - (grid.x + grid.width);
        cornerH = grid.y;
    }
    button->setPosition(static_cast<float>(bg.right() - kCloseButCornerX * cornerW),
                        static_cast<float>(bg.top() + kCloseButCornerY * cornerH));
    std::weak_ptr<display::DisplayObject> weak = weak_from_this();
    button->on(
        display::Event::TRIGGERED,
        [weak](di::Event&) {
            auto self = weak.lock();
            if (!self) return;
            auto& window = static_cast<BaseWindow&>(*self);
            // Sent before close, so that a listener can tell the cross from other ways of closing
            // before CLOSING_STARTED arrives.
            window.dispatchEventWith(CLOSE_PRESSED);
            window.close();
        },
        this);
    addChild(button);
    reserveOnScreen(*button);
    addTween(tween::from(button, kHeaderGrow, {{"scaleX", 0}, {"scaleY", 0}},
                         {.delay = kHeaderDelay, .ease = tween::ease::elasticOut}));
    return button;
}

std::shared_ptr<display::Image> BaseWindow::drawMoneyPile(double height) {
    auto pile = assets->getImage("moneyPile");
    pile->setName("moneyPile");
    // The pivot is the picture's bottom right corner, which stays in place while the pile grows. A
    // pile scaled to 200 x 160 puts that corner 30 right of the background and 10 below it.
    pile->setPivot(pile->width(), pile->height());
    layout->propHeightScale(*pile, nullptr, height);
    const display::Rectangle bg = backgroundBounds();
    pile->setPosition(static_cast<float>(bg.right() + kPileRight * pile->width()),
                      static_cast<float>(bg.bottom() + kPileDown * pile->height()));
    pile->setTouchable(false);
    addChild(pile);
    reserveOnScreen(*pile);
    addTween(tween::from(pile, kPileGrow, {{"scaleX", pile->scaleX() / 2}, {"scaleY", pile->scaleY() / 2}},
                         {.delay = kPileDelay, .ease = tween::ease::elasticOut}));
    return pile;
}

// --- closing ----------------------------------------------------------------------------------

void BaseWindow::close() {
    // A button reports its tap 0.35 s late, so a second call can arrive when closing is already
    // under way; it must not start another fade.
    if (closeStarted_) return;
    closeStarted_ = true;
    setTouchable(false);
    dispatchEventWith(CLOSING_STARTED);
    std::weak_ptr<display::DisplayObject> weak = weak_from_this();
    // The fade is a registered tween, so destroy runs it to its end. A window destroyed while
    // fading therefore still gets its completion call.
    addTween(tween::to(shared_from_this(), C_Duration::WIN_FADEOUT, {{"autoAlpha", 0}},
                       {.delay = FADE_OUT_DELAY, .onComplete = [weak] {
                            if (auto self = weak.lock()) static_cast<BaseWindow&>(*self).onFadeOutComplete();
                        }}));
}

void BaseWindow::onFadeOutComplete() {
    // A strong pointer keeps the window alive through the listeners and hideWindow, even if they
    // drop the other references to it.
    auto self = std::static_pointer_cast<BaseWindow>(shared_from_this());
    dispatchEventWith(FADEOUT_COMPLETE, true);
    if (gameController) gameController->hideWindow(self);
}

// Has to be called before close, as it does nothing once closing has started. It takes effect at
// most once, and a call without a dispatcher does not use up that chance. The coin animation is
// announced first, from the icon that addMoneyRewardRow kept, and the user update follows.
void BaseWindow::announceCoinsOnClose() {
    if (closeStarted() || coinsAnnounced_ || !dispatcher) return;
    coinsAnnounced_ = true;
    ParticleEvent coins(ParticleEvent::ANIMATE, _moneyIcon, "coin");
    dispatcher->dispatchEvent(coins);
    AppEvent updated(AppEvent::USER_UPDATED);
    dispatcher->dispatchEvent(updated);
}
