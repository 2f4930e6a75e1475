/*
 * Lays out a search row, a two-column list and a row with the select and invite buttons, all
 * working on entries taken from the friend model. Searching swaps the list's items, while
 * select-all changes the model and then has the visible rows drawn again. Ticks live in the
 * entries and not in the window, so inviting only closes the window and sends
 * INVITE_SELECTED_FRIENDS, with no list attached.
 */
#include "components/FriendSelectWin.h"

#include "components/BaseButton.h"
#include "components/FriendInviteListItemRenderer.h"
#include "controllers/AssetsController.h"
#include "controllers/LayoutController.h"
#include "controllers/LocaleController.h"
#include "controllers/UserInterfaceFactory.h"
#include "di/ServiceContainer.h"
#include "display/Image.h"
#include "events/AppEvent.h"
#include "models/FriendModel.h"
#include "tween/Manager.h"
#include "ui/Events.h"
#include "ui/Label.h"
#include "ui/Layout.h"
#include "ui/List.h"
#include "ui/TextInput.h"
#include "util/OptionalService.h"

FriendSelectWin::FriendSelectWin() : BaseWindow(std::nullopt, true) {
    H_MARGIN = 0;
}

void FriendSelectWin::inject(di::Injector& in) {
    BaseWindow::inject(in);
    // The model may be absent, so each use of friendModel in this class checks it first. The
    // window then opens with an empty list.
    injectOptional(in, friendModel);
}

void FriendSelectWin::draw() {
    std::weak_ptr<display::DisplayObject> weak = weak_from_this();
    // Handlers get the window through this weak lock, so the widgets it owns do not keep it alive.
    // It gives null once the window is gone.
    auto self = [weak] { return std::static_pointer_cast<FriendSelectWin>(weak.lock()); };
    startRow();
    // The field takes what the button leaves of two row widths: together they span 2 * 30 = 60.
    field_ = uiFactory->getTextInput(locale->getTranslation("T_Search"), 4, 2 * ROW_WIDTH - BUT_WIDTH, 7);
    field_->setName("searchField");
    // The hint is cleared whenever the field gets the focus.
    field_->on(
        ui::Event::FOCUS_IN,
        [self](di::Event&) {
            if (auto w = self()) w->field_->setText("");
        },
        this);
    addElement(field_);
    auto searchBut = uiFactory->getButton(BUT_WIDTH, 7, locale->getTranslation("T_Search"), "redBut");
    searchBut->setName("searchBut");
    searchBut->on(
        display::Event::TRIGGERED,
        [self](di::Event&) {
            if (auto w = self()) w->search();
        },
        this);
    addElement(searchBut);
    endRow();
    addSpacer(1, 1);

    list_ = std::make_shared<ui::List>();
    list_->setName("inviteList");
    auto tiles = std::make_shared<ui::TiledRowsLayout>();
    tiles->requestedColumnCount = 2;
    tiles->horizontalGap = static_cast<float>(layout->relWidth(COLUMN_GAP));
    list_->setLayout(tiles);
    // Every row is given the same size, which matches the WIDTH and HEIGHT the renderer builds
    // itself with. Change the two pairs together.
    list_->setTypicalItemSize(static_cast<float>(layout->relWidth(ROW_WIDTH)),
                              static_cast<float>(layout->relHeight(ROW_HEIGHT)));
    // Two columns, the gap and the bar come to 2 * 30 + 1 + 2.5 = 63.5 wide, and four rows of 9 to
    // 36 high. Further rows are reached by scrolling.
    list_->setSize(static_cast<float>(layout->relWidth(2 * ROW_WIDTH + COLUMN_GAP + BAR_WIDTH)),
                   static_cast<float>(layout->relHeight(ROW_HEIGHT * VISIBLE_ROWS)));
    list_->setHorizontalScrollPolicy(ui::ScrollPolicy::Off);
    list_->setVerticalScrollBarFactory(uiFactory->getDefaultScrollBarFactory());
    list_->setScrollBarDisplayMode(ui::ScrollBarDisplayMode::Fixed);
    list_->setItemRendererFactory([] { return std::make_shared<FriendInviteListItemRenderer>(); });
    // Has to exist before show() is called below, because show() uses it without a check.
    data_ = std::make_shared<ui::ListCollection>();
    list_->setDataProvider(data_);
    addElement(list_);
    if (friendModel) show(friendModel->invitableFriends);
    addSpacer(1, 2);

    startRow();
    // The model's flag can already be set when the window opens, so the first caption is chosen
    // from it and not assumed.
    const bool on = friendModel && friendModel->allInvitableSelected;
    selectBut_ =
        uiFactory->getButton(BUT_WIDTH * 1.4, BUT_HEIGHT,
                             locale->getTranslation(on ? "T_DeselectAll" : "T_SelectAll"), "greenBut");
    selectBut_->setName("selectBut");
    selectBut_->on(
        display::Event::TRIGGERED,
        [self](di::Event&) {
            if (auto w = self()) w->toggleSelectAll();
        },
        this);
    addElement(selectBut_);
    auto inviteBut =
        uiFactory->getButton(BUT_WIDTH * 1.4, BUT_HEIGHT, locale->getTranslation("T_Invite"), "blueBut");
    inviteBut->setName("inviteBut");
    inviteBut->on(
        display::Event::TRIGGERED,
        [self](di::Event&) {
            if (auto w = self()) w->invite();
        },
        this);
    addElement(inviteBut);
    endRow();
}

void FriendSelectWin::drawAfterSizing() {
    drawBannerHeader(locale->getTranslation("T_InviteHeader"));
    drawCloseBut();
    if (auto fb = assets->getImage("inviteIcon")) {
        fb->setName("fbPicture");
        layout->propHeightScale(*fb, nullptr, 12);
        const auto bg = backgroundBounds();
        // Hangs a third of the icon over the background's top left corner: at a width of 90 and
        // bg.x of 300 it starts at 270.
        fb->setX(bg.x - fb->width() / 3);
        fb->setY(bg.y - fb->height() / 3);
        fb->setTouchable(false);
        addChild(fb);
        addTween(tween::from(fb, 0.8, {{"scaleX", 0}, {"scaleY", 0}},
                             {.delay = 0.4, .ease = tween::ease::elasticOut}));
    }
}

// Each item holds a shared pointer, not a copy of the friend, so a tick in a row lands in the very
// object passed in. The item type must stay the one FriendInviteListItemRenderer::commitData()
// asks for, or the rows find no entry.
void FriendSelectWin::show(const std::vector<std::shared_ptr<InvitableFriend>>& entries) {
    std::vector<std::any> items(entries.begin(), entries.end());
    data_->setItems(std::move(items));
}

std::size_t FriendSelectWin::shownCount() const {
    return data_ ? data_->items().size() : 0;
}

// Replaces the shown entries with the model's matches for the field's text; the model's own list
// is not assigned here.
void FriendSelectWin::search() {
    if (!friendModel || !field_) return;
    show(friendModel->getFriendsFilteredByName(field_->text()));
}

// The model switches first, because the caption is read from its new flag. The entries in the list
// are the same objects as before, so the rows must be told to read their ticks again.
void FriendSelectWin::toggleSelectAll() {
    if (!friendModel) return;
    friendModel->toggleSelectAllInvitable();
    if (auto label = selectBut_ ? selectBut_->labelTF() : nullptr)
        label->setText(
            locale->getTranslation(friendModel->allInvitableSelected ? "T_DeselectAll" : "T_SelectAll"));
    if (list_) list_->redrawRenderers();
}

// The closeStarted() check lets one window send the invitation once, however often the button is
// tapped. When called from the button, the handler's locked pointer keeps the window alive until
// the event has been sent.
void FriendSelectWin::invite() {
    if (closeStarted()) return;
    close();
    AppEvent e(AppEvent::INVITE_SELECTED_FRIENDS);
    if (dispatcher) dispatcher->dispatchEvent(e);
}
