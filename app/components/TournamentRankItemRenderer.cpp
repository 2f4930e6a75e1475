/*
 * Draws one standings row in two stages. initialize() builds the band and three empty labels once,
 * and commitData() only rewrites their texts, so a row can be given other data without rebuilding.
 */
#include "components/TournamentRankItemRenderer.h"

#include "controllers/LayoutController.h"
#include "controllers/UserInterfaceFactory.h"
#include "display/Quad.h"
#include "models/TournamentRankInfo.h"
#include "ui/Label.h"
#include "ui/Layout.h"
#include "util/StringUtil.h"

namespace {
constexpr double kRankWidth = 6, kNameWidth = 25, kScoreWidth = 6, kGap = 0.2;
constexpr float kBandAlpha = 0.25f;
}  // namespace

void TournamentRankItemRenderer::initialize() {
    setName("tournamentRankRow");
    const auto height = static_cast<float>(layoutCtrl->relHeight(ROW_HEIGHT));
    const double gap = layoutCtrl->relWidth(kGap);
    // The columns take 6 + 25 + 6 = 37 percent of the screen width and the two gaps add 0.4, so
    // the band spans 37.4 percent.
    const auto width =
        static_cast<float>(layoutCtrl->relWidth(kRankWidth + kNameWidth + kScoreWidth) + 2 * gap);
    auto band = std::make_shared<display::Quad>(width, height, 0xFFFFFF);
    band->setAlpha(kBandAlpha);
    band->setName("band");
    addChild(band);
    auto label = [&](double relWidth, const char* align) {
        auto l = uiFactory->getLabel("", TEXT_SIZE, relWidth, ROW_HEIGHT, nullptr, "MyriadBoldCond", 0xFFFFFF,
                                     align);
        addChild(l);
        return l;
    };
    rank_ = label(kRankWidth, "center");
    name_ = label(kNameWidth, "left");
    name_->setX(static_cast<float>(layoutCtrl->relWidth(kRankWidth) + gap));
    score_ = label(kScoreWidth, "center");
    // Both earlier columns and both gaps lie to the left: 6 + 25 + 0.4 puts the score at 31.4
    // percent.
    score_->setX(static_cast<float>(layoutCtrl->relWidth(kRankWidth + kNameWidth) + 2 * gap));
    rank_->setName("rank");
    name_->setName("name");
    score_->setName("score");
}

void TournamentRankItemRenderer::commitData() {
    const auto* info = dataAs<TournamentRankInfo>();
    // Without data, or before initialize() has made the labels, nothing is written and a built row
    // keeps its last texts.
    if (!info || !rank_) return;
    rank_->setText(std::to_string(info->rank));
    name_->setText(StringUtil::shortenFbName(info->playerName));
    score_->setText(std::to_string(info->score));
}
