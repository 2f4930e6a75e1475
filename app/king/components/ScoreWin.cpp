/*
 * Lays the scores out as a grid of labels beside a column of contract icons, then flattens that
 * grid into one picture for the window. The model is read once, while the window draws, so a later
 * change to it does not reach an open sheet. A missing model, seat or game still gets its cells,
 * as blanks or zeros, and the grid keeps its shape. The banner, button and chick come in a second
 * step, which needs the background's final bounds.
 */
#include "king/components/ScoreWin.h"

#include <algorithm>
#include <string>

#include "components/BaseButton.h"
#include "controllers/AssetsController.h"
#include "controllers/LayoutController.h"
#include "controllers/LocaleController.h"
#include "controllers/UserInterfaceFactory.h"
#include "di/ServiceContainer.h"
#include "display/Image.h"
#include "display/RenderTexture.h"
#include "display/Sprite.h"
#include "king/constants/C_King.h"
#include "king/models/KingModel.h"
#include "models/AppModel.h"
#include "ui/Label.h"
#include "util/StringUtil.h"

namespace {
constexpr double kChickHeight = 60;
constexpr double kChickSlide = 30, kChickDuration = 0.8;
constexpr display::Rectangle kHeaderRect{0, 0, 60, 12};
}  // namespace

ScoreWin::ScoreWin() : BaseWindow(std::nullopt, true) {
    priority = PRIORITY;
}

void ScoreWin::inject(di::Injector& in) {
    BaseWindow::inject(in);
    in.inject(appModel);
    in.inject(kingModel);
}

void ScoreWin::draw() {
    addSpacer(MIN_WIDTH, 1);
    sheet_ = std::make_shared<display::Sprite>();
    sheet_->setName("scoreSheet");
    drawSheet(*sheet_);

    // The sheet never changes while the window is open: one picture draws far cheaper than its
    // hundred labels every frame.
    const display::Rectangle bounds = sheet_->getBounds(sheet_.get());
    // Stays null for an empty sheet. The size is taken from the sheet's origin, not from its
    // leftmost content: bounds with x 5 and width 100 need a picture 105 wide, or the right edge
    // would be cut off.
    std::shared_ptr<display::RenderTexture> picture;
    if (bounds.width > 0 && bounds.height > 0)
        picture = display::RenderTexture::create(static_cast<float>(bounds.x + bounds.width),
                                                 static_cast<float>(bounds.y + bounds.height));
    startRow();
    if (picture) {
        // On this path only the picture joins the window; sheet_ itself is kept but never added.
        picture->draw(*sheet_);
        sheetImage_ = std::make_shared<display::Image>(picture);
        sheetImage_->setName("scoreSheetImage");
        addElement(sheetImage_);
    } else {
        addElement(sheet_);
    }
    endRow();
    addSpacer(1, 2);
}

// Heights are in percent of the screen: block k starts at 2.5 + 6.5 * k, so the second contract is
// at 9 and trump, the seventh, at 41.5. Trump's eight lines span 14, far more than its icon, which
// fits only because it is last in ALL_CONTRACTS.
void ScoreWin::drawSheet(display::Sprite& sheet) {
    const double u = layout->relHeight(ICON_SIDE);
    const double colWidth = layout->relWidth(COLUMN_WIDTH);
    const double lineHeight = layout->relHeight(LINE_STEP);
    auto cell = [&](const std::string& name, const std::string& text, int column, double y,
                    std::uint32_t colour) {
        auto label = uiFactory->getLabel(text, TEXT_SIZE, COLUMN_WIDTH, TEXT_SIZE, nullptr, "MyriadBoldCond",
                                         colour, "right");
        label->setName(name);
        label->setPosition(static_cast<float>(u + colWidth * column), static_cast<float>(y));
        sheet.addChild(label);
    };

    // The conditional yields a temporary list, which the reference keeps alive to the end of the
    // method; without a model it is empty.
    const auto& players = kingModel ? kingModel->players : std::vector<std::shared_ptr<KingPlayerModel>>{};
    for (int p = 0; p < C_King::NUM_PLAYERS; ++p) {
        const auto* seat =
            p < static_cast<int>(players.size()) ? players[static_cast<std::size_t>(p)].get() : nullptr;
        const std::string name = seat && seat->username ? StringUtil::shortenFbName(*seat->username) : "";
        cell("name_" + std::to_string(p), name, p, 0, 0xFFFFFF);
    }

    double lastLine = 0;
    // k is a position and also indexes GAMES_PER_CONTRACT, while id indexes the model's scores.
    // Trump has k 6 and id 0: eight games, read from scores[0].
    for (std::size_t k = 0; k < C_King::ALL_CONTRACTS.size(); ++k) {
        const std::int32_t id = C_King::ALL_CONTRACTS[k];
        auto icon = assets->getImage("score_contract_" + std::to_string(id));
        icon->setName("scoreContract_" + std::to_string(id));
        // An image without width keeps its scale, as the division would fail.
        if (icon->width() > 0) icon->setScale(static_cast<float>(u / icon->width()));
        const double top = layout->relHeight(BLOCK_GAP) + static_cast<double>(k) * u;
        icon->setPosition(0, static_cast<float>(top));
        sheet.addChild(icon);

        const std::vector<GameScoreInfo>* played = nullptr;
        if (kingModel && kingModel->scores && static_cast<std::size_t>(id) < kingModel->scores->size())
            played = &(*kingModel->scores)[static_cast<std::size_t>(id)];
        const double firstLine = top + icon->width() * 0.15;
        for (int g = 0; g < C_King::GAMES_PER_CONTRACT[k]; ++g) {
            const double y = firstLine + lineHeight * g;
            lastLine = std::max(lastLine, y);
            const GameScoreInfo* game = played && static_cast<std::size_t>(g) < played->size()
                                            ? &(*played)[static_cast<std::size_t>(g)]
                                            : nullptr;
            for (int p = 0; p < C_King::NUM_PLAYERS; ++p) {
                const std::string name =
                    "score_" + std::to_string(id) + "_" + std::to_string(g) + "_" + std::to_string(p);
                // Colour tells a real zero from a game not yet played: both read "0", but the
                // latter is dark grey.
                if (game)
                    cell(name, std::to_string(game->playerScores[static_cast<std::size_t>(p)]), p, y,
                         game->declarerIndex == p ? DECLARER_COLOUR : 0xFFFFFF);
                else
                    cell(name, "0", p, y, UNPLAYED_COLOUR);
            }
        }
    }
    // Totals follow the lowest line drawn, by one line step plus a block gap: 2 + 2.5 = 4.5
    // percent.
    const double totalsY = lastLine + lineHeight + layout->relHeight(BLOCK_GAP);
    for (int p = 0; p < C_King::NUM_PLAYERS; ++p) {
        const auto* seat =
            p < static_cast<int>(players.size()) ? players[static_cast<std::size_t>(p)].get() : nullptr;
        cell("total_" + std::to_string(p), std::to_string(seat ? seat->totalScore : 0), p, totalsY, 0xFFFFFF);
    }
}

void ScoreWin::drawAfterSizing() {
    drawBannerHeader(locale->getTranslation("T_Results"), kHeaderRect);
    auto ok = addButton(locale->getTranslation("T_OK"), "redBut");
    ok->setName("okBut");

    const display::Rectangle bg = backgroundBounds();
    auto chick = assets->getImage("chick3");
    chick->setName("chick");
    chick->setTouchable(false);
    layout->propHeightScale(*chick, nullptr, kChickHeight);
    // The chick overhangs the right edge: with a background 600 wide from x 0 and a chick 100
    // wide, x is 576 - 20 = 556 and its right side reaches 656.
    const float x = static_cast<float>(bg.x + bg.width * 0.96 - chick->width() * 0.2);
    const float y = static_cast<float>(bg.y + bg.height * 0.96 - chick->height());
    chick->setPosition(x, y);
    addChild(chick);
    // The tween ends at the position set above, so that has to be set first.
    addTween(tween::from(chick, kChickDuration, {{"x", x + layout->relWidth(kChickSlide)}, {"autoAlpha", 0}},
                         {.ease = tween::ease::strongOut}));
}
