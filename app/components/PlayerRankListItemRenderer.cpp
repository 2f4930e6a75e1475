/*
 * Lays out a ranking row once and refills it for each RankItem. initialize() places the columns
 * from left to right (place, picture, name, score, icon), each position being derived from the one
 * before or from the row's right edge, so the order of its steps matters. commitData() then only
 * changes texts, visibility and the loaded picture. The item's rankType decides which of its
 * numbers is the score and which icon, if any, stands beside it.
 */
#include "components/PlayerRankListItemRenderer.h"

#include "components/BaseComponent.h"
#include "components/ImageLoader.h"
#include "constants/C_Color.h"
#include "controllers/AssetsController.h"
#include "controllers/LayoutController.h"
#include "controllers/UserInterfaceFactory.h"
#include "display/Image.h"
#include "display/SliceImage.h"
#include "models/RankItem.h"
#include "ui/Label.h"
#include "util/StringUtil.h"

namespace {
constexpr double kTextSize = 30;  // of the row's height
constexpr double kRankWidth = 8, kNameWidth = 40, kScoreWidth = 15;
constexpr double kRankLeft = 3;  // of the screen's width
constexpr double kPicHeight = 85.3, kPicX = 12.9, kPicY = 5.5;
constexpr std::uint32_t kTextColor = 0x333333;
}  // namespace

void PlayerRankListItemRenderer::initialize() {
    setName("playerRankRow");
    auto bg = uiFactory->getS9Img("friendSelectorBg");
    layoutCtrl->setRelativeSize(*bg, ROW_WIDTH, ROW_HEIGHT);
    bg->setName("rowBg");
    addChild(bg);
    const display::Rectangle row{0, 0, bg->width(), bg->height()};
    // Label sizes are given in percent of the screen, so shares of the row are converted first:
    // 30% of a row height of 8 gives 2.4, and a name column of 40% of a row width of 55 gives 22.
    const double text = kTextSize * ROW_HEIGHT / 100;
    auto label = [&](double relRowWidth, const char* align) {
        auto l = uiFactory->getLabel("", text, relRowWidth * ROW_WIDTH / 100, ROW_HEIGHT, nullptr,
                                     "MyriadBold", kTextColor, align);
        addChild(l);
        return l;
    };
    rank_ = label(kRankWidth, "left");
    rank_->setName("rank");
    rank_->setX(static_cast<float>(layoutCtrl->relWidth(kRankLeft)));

    auto frame = assets->getImage("friendSelectorAvatarMask");
    frame->setName("avatarFrame");
    // The frame has to be scaled before the avatar is placed, since the picture's size and insets
    // are percentages of the frame. In a row 100 high the frame is 90 high and the picture 85.3%
    // of that, about 76.8.
    layoutCtrl->propHeightScale(*frame, &row, 90);
    const float frameX = rank_->x() + static_cast<float>(layoutCtrl->relWidth(kRankWidth, &row));
    const float frameY = (row.height - frame->height()) / 2;
    auto defAvatar = assets->getImage("extraSmallDefaultAvatar");
    defAvatar->setName("defaultAvatar");
    const display::Rectangle fr{frameX, frameY, frame->width(), frame->height()};
    // Taken from the frame's height and used for both sides, which keeps the picture square
    // whatever the frame's width.
    const auto picSize = static_cast<float>(layoutCtrl->relHeight(kPicHeight, &fr));
    defAvatar->setWidth(picSize);
    defAvatar->setHeight(picSize);
    defAvatar->setPosition(frameX + static_cast<float>(layoutCtrl->relWidth(kPicX, &fr)),
                           frameY + static_cast<float>(layoutCtrl->relHeight(kPicY, &fr)));
    addChild(defAvatar);
    defaultAvatar_ = defAvatar;
    picture_ = std::make_shared<ImageLoader>(picSize, picSize);
    picture_->setName("rankPicture");
    picture_->setPosition(defAvatar->x(), defAvatar->y());
    picture_->setVisible(false);
    addChild(picture_);
    // The mask's shape rounds the loaded picture; the default picture is round already.
    frame->setPosition(frameX, frameY);
    picture_->setMask(frame);

    name_ = label(kNameWidth, "left");
    name_->setName("name");
    nameSize_ = name_->format().size;
    name_->setX(frame->x() + frame->width() + static_cast<float>(layoutCtrl->relWidth(1)));
    score_ = label(kScoreWidth, "right");
    score_->setName("score");
    const float iconSize = row.height / 2;
    // The right edge of the score text, leaving room for the icon. With a screen 2000 wide, a row
    // 1100 wide and 80 high, it is 1100 - 40 - 40 = 1020; the icon starts at 1030, and a square
    // one ends at 1070.
    scoreRight_ = row.width - static_cast<float>(layoutCtrl->relWidth(2)) - iconSize;
    score_->setX(scoreRight_ - score_->width());
    // Walks over the addresses of the two members, so that the assignment fills the members
    // themselves and not copies.
    for (auto* icon : {&coinIcon_, &xpIcon_}) {
        *icon = assets->getImage(icon == &coinIcon_ ? "coin" : "xpIcon");
        layoutCtrl->propHeightScale(**icon, &row, 50);
        (*icon)->setPosition(scoreRight_ + static_cast<float>(layoutCtrl->relWidth(0.5)),
                             (row.height - (*icon)->height()) / 2);
        (*icon)->setVisible(false);
        addChild(*icon);
    }
    coinIcon_->setName("coinIcon");
    xpIcon_->setName("xpIcon");
}

void PlayerRankListItemRenderer::commitData() {
    if (!rank_) return;
    const RankItem* item = dataAs<RankItem>();
    coinIcon_->setVisible(false);
    xpIcon_->setVisible(false);
    scoreIcon_.reset();
    // An item without a rankType counts as an empty row: its texts are cleared and its picture is
    // hidden.
    if (!item || item->rankType.empty()) {
        for (const auto& l : {rank_, name_, score_}) l->setText("");
        picture_->setVisible(false);
        return;
    }
    rank_->setText(std::to_string(item->rank));
    name_->setText(item->name);
    // A long name is drawn smaller to stay in its column; a row reused for a short one draws it
    // at the full size again.
    name_->setFontSize(nameSize_);
    BaseComponent::fitText(*name_);
    if (item->rankType == "money") {
        score_->setText(StringUtil::addNumberCommas(item->money));
        scoreIcon_ = coinIcon_;
    } else if (item->rankType == "level") {
        score_->setText(std::to_string(item->level));
        scoreIcon_ = xpIcon_;
    } else {
        // Any other non-empty rankType lands here and shows victories without an icon, scoreIcon_
        // having been reset above.
        score_->setText(std::to_string(item->victories));
    }
    if (scoreIcon_) scoreIcon_->setVisible(true);
    if (item->fbAvatar && !item->fbAvatar->empty()) {
        picture_->setVisible(true);
        // The square default would show at the corners that the mask rounds off the picture.
        picture_->load(*item->fbAvatar, [this] { defaultAvatar_->setVisible(false); });
        // Asked after load(): if the image is there already the default stays hidden, otherwise it
        // stands in until the callback hides it.
        defaultAvatar_->setVisible(!picture_->image());
    } else {
        picture_->setVisible(false);
        // Drops the image of the player this row showed before, not just its visibility.
        picture_->removeImage();
        defaultAvatar_->setVisible(true);
    }
}
