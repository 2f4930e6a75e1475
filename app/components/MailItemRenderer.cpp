/*
 * Builds a mail row once and dresses it anew for each message it is given. initialize() creates
 * the box, the text, the three pictures and the four buttons; commitData() hides the pictures and
 * buttons again, asks lookOf() what the message's type calls for and shows just those parts. A tap
 * goes through raise(), which reads the message the row holds at that moment and dispatches an
 * AppEvent carrying its id and a yes or no. The row only reports the answer and leaves the message
 * itself unchanged.
 */
#include "components/MailItemRenderer.h"

#include "components/BaseButton.h"
#include "components/ImageLoader.h"
#include "constants/C_Message.h"
#include "controllers/AssetsController.h"
#include "controllers/FBController.h"
#include "controllers/LayoutController.h"
#include "controllers/LocaleController.h"
#include "controllers/UserInterfaceFactory.h"
#include "display/Image.h"
#include "display/SliceImage.h"
#include "events/AppEvent.h"
#include "models/MailMessage.h"
#include "ui/Events.h"
#include "ui/Label.h"

namespace {
// Shares of the box, not of the screen. Across, the text runs from 0.25 to 0.95; down, it takes
// 0.10 to 0.60 and the buttons 0.64 to 0.94, so the two stay apart. Changing one of these means
// checking the others.
constexpr double kTextX = 0.25, kTextY = 0.10, kTextW = 0.70, kTextH = 0.50;
constexpr double kPicture = 0.70;
constexpr double kButW = 0.38, kButH = 0.30, kButY = 0.64, kButGap = 0.01;
constexpr double kTextSize = 2.4;
// The size asked for in the avatar's URL; the size on screen comes from the box height in
// initialize().
constexpr int kPictureSize = 80;
}  // namespace

// Depends on the message alone, so it works without a row. A type without a case keeps the
// defaults of Look (no picture, empty key, no buttons), and commitData() then shows the bare box.
// A new Picture or Buttons value also needs its case in commitData().
MailItemRenderer::Look MailItemRenderer::lookOf(const MailMessage& m) {
    Look look;
    switch (m.type) {
        case C_Message::TRANSLATED_ADMIN_MESSAGE:
            // The message brings its own text key and parameters here, and the buttons stay at
            // None.
            look.picture = Picture::Admin;
            look.textKey = m.translateId;
            look.params = m.translateParams;
            break;
        case C_Message::FRIEND_INVITE:
            // The braces fill Look in the order its fields are declared, so moving a field there
            // means changing these lines too.
            look = {Picture::Sender, "T_FriendInvite", {m.senderName()}, Buttons::ConfirmCancel};
            break;
        case C_Message::FRIEND_INVITE_ACCEPT:
            look = {Picture::Sender, "T_FriendInviteAccept", {m.senderName()}, Buttons::Delete};
            break;
        case C_Message::FRIEND_INVITE_REJECT:
            look = {Picture::Sender, "T_FriendInviteReject", {m.senderName()}, Buttons::Delete};
            break;
        case C_Message::SEND_GIFT:
            look = {Picture::Gift, "T_GiftSentFrom", {m.senderName()}, Buttons::Collect};
            break;
        default:
            break;
    }
    return look;
}

void MailItemRenderer::initialize() {
    w_ = static_cast<float>(layoutCtrl->relWidth(BOX_WIDTH));
    h_ = static_cast<float>(layoutCtrl->relHeight(BOX_HEIGHT));
    box_ = uiFactory->getS9Img("blackButBg");
    box_->setWidth(w_);
    box_->setHeight(h_);
    addChild(box_);

    text_ = uiFactory->getLabel("", kTextSize, BOX_WIDTH * kTextW, BOX_HEIGHT * kTextH, nullptr,
                                "MyriadBoldCond", 0xFFFFFF, "center", true);
    text_->setName("mailText");
    text_->setX(static_cast<float>(w_ * kTextX));
    text_->setY(static_cast<float>(h_ * kTextY));
    addChild(text_);

    // The picture is a square sized by the box height and centred in the strip left of the text.
    // In a box of 400 by 100 the side is 70, the strip is 100 wide, and both picX and picY are 15.
    const float side = static_cast<float>(h_ * kPicture);
    const float picX = static_cast<float>((w_ * kTextX - side) / 2), picY = (h_ - side) / 2;
    adminPicture_ = assets->getImage("adminAvatar");
    adminPicture_->setWidth(side);
    adminPicture_->setHeight(side);
    adminPicture_->setX(picX);
    adminPicture_->setY(picY);
    addChild(adminPicture_);
    senderPicture_ = std::make_shared<ImageLoader>(side, side);
    senderPicture_->setX(picX);
    senderPicture_->setY(picY);
    senderPicture_->setMask(assets->getImage("avatarCircleMask"));
    senderPicture_->addFrame(assets->getImage("avatarStroke"));
    addChild(senderPicture_);
    giftPicture_ = std::make_shared<ImageLoader>(side, side);
    giftPicture_->setX(picX);
    giftPicture_->setY(picY);
    addChild(giftPicture_);

    const float textLeft = static_cast<float>(w_ * kTextX), textWidth = static_cast<float>(w_ * kTextW);
    const float butW = static_cast<float>(w_ * kButW), butY = static_cast<float>(h_ * kButY);
    // The pair is wider than the text: it stands about the text's centre, a small gap between.
    const float centre = textLeft + textWidth / 2, gap = static_cast<float>(w_ * kButGap);
    // With a box 400 wide the text's centre is 240, the gap 4 and a button 152 wide: confirm
    // covers 84 to 236 and cancel 244 to 396, which still fits in the box.
    confirm_ = makeButton("T_Confirm", "greenBut", centre - gap - butW, butY,
                          AppEvent::FRIEND_INVITE_RESPONSE, true);
    confirm_->setName("confirmBut");
    cancel_ = makeButton("T_Cancel", "redBut", centre + gap, butY, AppEvent::FRIEND_INVITE_RESPONSE, false);
    cancel_->setName("cancelBut");
    // Delete and collect share one place, 164 to 316 in the same example. They never show
    // together, because each Buttons value reveals at most one of them.
    const float centreX = textLeft + (textWidth - butW) / 2;
    delete_ = makeButton("T_Delete", "redBut", centreX, butY, AppEvent::DELETE_MESSAGE, false);
    delete_->setName("deleteBut");
    collect_ = makeButton("T_CollectGiftNow", "greenBut", centreX, butY, AppEvent::CLAIM_GIFT_ITEM, false);
    collect_->setName("collectBut");
}

// The listener keeps `type` as a bare pointer for as long as the button lives, so pass a constant
// and not the characters of a temporary string.
std::shared_ptr<BaseButton> MailItemRenderer::makeButton(const std::string& key, const std::string& skin,
                                                         double x, double y, const char* type,
                                                         bool accepted) {
    auto b = uiFactory->getButton(BOX_WIDTH * kButW, BOX_HEIGHT * kButH, locale->getTranslation(key), skin,
                                  nullptr, nullptr, "MyriadBold", 0xFFFFFF, false);
    b->setX(static_cast<float>(x));
    b->setY(static_cast<float>(y));
    b->on(
        ui::Event::TRIGGERED, [this, type, accepted](di::Event&) { raise(type, accepted); }, this);
    addChild(b);
    return b;
}

// The message is looked up at the tap, not when the button is made, because the row's data can
// change under the same buttons. Confirm and cancel raise the same event type and differ only in
// `accepted`; for delete and collect the flag is simply false.
void MailItemRenderer::raise(const char* type, bool accepted) {
    const auto* m = dataAs<MailMessage>();
    if (!m || !dispatcher) return;
    AppEvent e(type, MailAnswer{m->messageId, accepted});
    dispatcher->dispatchEvent(e);
}

void MailItemRenderer::commitData() {
    // Data may be set before initialize() has built the parts; there is nothing to fill in yet.
    if (!text_) return;
    for (const auto& o : std::initializer_list<std::shared_ptr<display::DisplayObject>>{
             adminPicture_, senderPicture_, giftPicture_, confirm_, cancel_, delete_, collect_}) {
        o->setVisible(false);
    }
    // Emptied even when the new message shows no picture, so that a reused row does not bring back
    // the image of its previous message.
    senderPicture_->removeImage();
    giftPicture_->removeImage();
    text_->setText("");
    const auto* m = dataAs<MailMessage>();
    if (!m) return;
    const Look look = lookOf(*m);
    if (!look.textKey.empty()) text_->setText(locale->getTranslation(look.textKey, look.params));
    switch (look.picture) {
        case Picture::Admin:
            adminPicture_->setVisible(true);
            break;
        case Picture::Sender:
            senderPicture_->setVisible(true);
            // From the graph the app is set up for, as every other picture of a network id.
            if (m->fbId)
                if (auto url = FBController::getAvatarURL(*m->fbId, kPictureSize); !url.empty())
                    senderPicture_->load(url);
            break;
        case Picture::Gift:
            giftPicture_->setVisible(true);
            if (auto id = m->giftId())
                giftPicture_->load("Assets/gifts/gift_" + std::to_string(*id), {}, true);
            break;
        case Picture::None:
            break;
    }
    switch (look.buttons) {
        case Buttons::ConfirmCancel:
            confirm_->setVisible(true);
            cancel_->setVisible(true);
            break;
        case Buttons::Delete:
            delete_->setVisible(true);
            break;
        case Buttons::Collect:
            collect_->setVisible(true);
            break;
        case Buttons::None:
            break;
    }
}
