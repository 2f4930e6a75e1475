/*
 * Lays the match results out as a table and closes with the player's choice between a rematch and
 * the lobby. draw() builds the header and one row per seat in the order of placesOf();
 * drawAfterSizing() adds the banner and the buttons. The choice is stored in rematch before the
 * window closes. If the entry fee cannot be paid, Rematch starts disabled beside a shop button,
 * and once the shop has been asked for, user updates can enable it.
 */
#include "king/components/KingResultWin.h"

#include <algorithm>
#include <string>

#include "components/BaseButton.h"
#include "controllers/AssetsController.h"
#include "controllers/LayoutController.h"
#include "controllers/LocaleController.h"
#include "controllers/UserInterfaceFactory.h"
#include "di/ServiceContainer.h"
#include "display/Quad.h"
#include "display/Sprite.h"
#include "events/AppEvent.h"
#include "events/PurchaseEvent.h"
#include "king/models/KingModel.h"
#include "models/AppModel.h"
#include "ui/Label.h"

namespace {
// The coin column stands halfway between the points and the experience, not right beside the
// points: "700 400" would read as one number.
constexpr double kPtsX = 42, kCoinX = 63, kXpEnd = 5;
// These sizes are percent of the screen, while the column positions above are percent of the row.
// With a row 60 wide, a column 6 wide takes up 10 percent of it.
constexpr double kIconWidth = 6, kIconHeight = 5;
constexpr double kNameWidth = 30;
constexpr display::Rectangle kHeaderRect{0, 0, 60, 12};
}  // namespace

KingResultWin::KingResultWin() : BaseWindow(std::nullopt, true) {
    priority = PRIORITY;
}

void KingResultWin::inject(di::Injector& in) {
    BaseWindow::inject(in);
    in.inject(kingModel);
    in.inject(appModel);
}

std::vector<KingPlayerModel*> KingResultWin::placesOf(const KingModel& model) {
    // Empty seats are left out. The pointers are borrowed from the model, so they hold only as
    // long as it keeps its players.
    std::vector<KingPlayerModel*> seats;
    for (const auto& p : model.players)
        if (p) seats.push_back(p.get());
    // The points column shows the match total, so the places follow it.
    std::stable_sort(seats.begin(), seats.end(), [](const KingPlayerModel* a, const KingPlayerModel* b) {
        // Strictly greater, so equal totals count as equal and the stable sort leaves them in seat
        // order: totals 40, 70, 40 give seats 1, 0, 2.
        return a->totalScore > b->totalScore;
    });
    return seats;
}

void KingResultWin::draw() {
    const double rowWidth = layout->relWidth(ROW_WIDTH);
    const double rowHeight = layout->relHeight(ROW_HEIGHT);
    auto at = [&](double percent) { return rowWidth * percent / 100; };
    auto rowBase = [&](const std::string& name) {
        auto row = std::make_shared<display::Sprite>();
        row->setName(name);
        // An unseen quad of the full row size, so that a row's extent does not hang on how long
        // its texts are.
        auto spacer =
            std::make_shared<display::Quad>(static_cast<float>(rowWidth), static_cast<float>(rowHeight));
        spacer->setVisible(false);
        row->addChild(spacer);
        return row;
    };
    // Every column is kIconWidth wide at its x; its header and its figures are centred in it.
    // A figure may be wider than its header (a top tier's reward): its box reaches a column's
    // width to either side, and it shrinks if it needs more.
    auto centredUnder = [&](display::Sprite& row, const std::string& name, const std::string& text,
                            double x) {
        auto label =
            uiFactory->getLabel(text, TEXT_SIZE, 2 * kIconWidth, ROW_HEIGHT, nullptr, "MyriadBoldCond");
        label->setName(name);
        // The box is 12 wide and starts 3 before the column, which is 6 wide, so both share one
        // middle: -3 + 6 = 3.
        label->setX(static_cast<float>(at(x) - layout->relWidth(kIconWidth / 2)));
        fitText(*label);
        row.addChild(label);
    };

    addSpacer(1, 2);
    auto header = rowBase("resultHeader");
    auto pts = uiFactory->getLabel(locale->getTranslation("T_Pts"), TEXT_SIZE, kIconWidth, kIconHeight,
                                   nullptr, "MyriadBoldCond");
    pts->setName("ptsLabel");
    pts->setX(static_cast<float>(at(kPtsX)));
    header->addChild(pts);
    // In percent of the row: 100 - 5 - 6 * 100 / 60 = 85, so the column runs from 85 to 95 and
    // leaves 5 free at the end.
    const double xpX = 100 - kXpEnd - kIconWidth * 100 / ROW_WIDTH;
    for (const auto& [id, x] :
         {std::pair<std::string, double>{"coin", kCoinX}, std::pair<std::string, double>{"xpIcon", xpX}}) {
        auto icon = assets->getImage(id);
        icon->setName(id);
        // Fitted into kIconWidth x kIconHeight, centred in its column.
        const double fit = std::min(layout->relWidth(kIconWidth) / std::max(1.0f, icon->width()),
                                    layout->relHeight(kIconHeight) / std::max(1.0f, icon->height()));
        // The smaller ratio keeps the icon's proportions within both limits, and the floor of 1
        // avoids dividing by zero for an empty image. The scale is set first because the centring
        // below uses the scaled size.
        icon->setScale(static_cast<float>(fit));
        icon->setPosition(static_cast<float>(at(x) + (layout->relWidth(kIconWidth) - icon->width()) / 2),
                          static_cast<float>((layout->relHeight(kIconHeight) - icon->height()) / 2));
        header->addChild(icon);
    }
    addElement(header);

    const double ptsCentre = kPtsX;
    // Without a model the table has its header but no rows, and the buttons still work.
    if (kingModel) {
        int place = 1;
        for (KingPlayerModel* seat : placesOf(*kingModel)) {
            auto row = rowBase("resultRow_" + std::to_string(place));
            auto name =
                uiFactory->getLabel(std::to_string(place) + ". " + seat->username.value_or(""), TEXT_SIZE,
                                    kNameWidth, ROW_HEIGHT, nullptr, "MyriadBoldCond", 0xFFFFFF, "left");
            // The cap below is 24.2 percent of the screen's width: 42 percent of the 60 wide row
            // is 25.2, less 1 for the gap.
            name->setName("name");
            // A long name shrinks before it reaches the points.
            name->setWidth(
                static_cast<float>(std::min<double>(name->boxWidth(), at(kPtsX) - layout->relWidth(1))));
            fitText(*name);
            row->addChild(name);
            // The points sit under the "T_Pts" label, which is kIconWidth wide at kPtsX.
            centredUnder(*row, "points", std::to_string(seat->totalScore), ptsCentre);
            centredUnder(*row, "money", std::to_string(seat->moneyReward), kCoinX);
            centredUnder(*row, "xp", std::to_string(seat->xpReward), xpX);
            addElement(row);
            ++place;
        }
    }
    addAdvertisingButton();
    addSpacer(1, 2);
}

void KingResultWin::drawAfterSizing() {
    drawBannerHeader(locale->getTranslation("T_Results"), kHeaderRect);
    startRow();
    // The buttons hold the window weakly, so they do not keep it alive, and a press after it is
    // gone does nothing. During an action the locked pointer keeps it in place.
    std::weak_ptr<display::DisplayObject> weak = weak_from_this();
    auto button = [&](const std::string& text, const std::string& skin, auto action) {
        auto b = uiFactory->getButton(BUT_WIDTH, BUT_HEIGHT, locale->getTranslation(text), skin);
        b->on(
            display::Event::TRIGGERED,
            [weak, action](di::Event&) {
                if (auto self = weak.lock()) action(static_cast<KingResultWin&>(*self));
            },
            this);
        addElement(b);
        return b;
    };
    button("T_Lobby", "redBut", [](KingResultWin& w) { w.choose(false); })->setName("lobbyBut");
    rematchBut_ = button("T_Rematch", "blueBut", [](KingResultWin& w) { w.choose(true); });
    rematchBut_->setName("rematchBut");
    // A missing app model counts as being unable to pay. The shop button joins the same row, so it
    // has to be added before endRow().
    if (!appModel || !appModel->playerHasTierFee()) {
        setEnabled(rematchBut_, false, 0.5, 0);
        button("T_Shop", "greenBut", [](KingResultWin& w) { w.openShop(); })->setName("shopBut");
    }
    endRow();
}

void KingResultWin::choose(bool again) {
    // The first choice stands. Since rematch is read when the fade-out completes, a press on Lobby
    // while a Rematch is fading out must not change it; for the same reason it is set before
    // close().
    if (closeStarted()) return;
    rematch = again;
    close();
}

void KingResultWin::openShop() {
    PurchaseEvent e(PurchaseEvent::SHOW_PURCHASE_WINDOW);
    if (dispatcher) dispatcher->dispatchEvent(e);
    // Each press asks for the shop again, but the listener is added only once.
    if (shopOpened_ || !dispatcher) return;
    shopOpened_ = true;
    addMap(dispatcher, AppEvent::USER_UPDATED, this, &KingResultWin::onUserUpdated);
}

void KingResultWin::onUserUpdated() {
    // This only ever enables the button. If the fee is still out of reach, nothing changes and the
    // next user update is checked again.
    if (appModel && appModel->playerHasTierFee()) setEnabled(rematchBut_, true);
}
