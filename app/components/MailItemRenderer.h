// One message of the mail window: the picture (sender, administrators or gift), the text and the
// message's own buttons (answer an invitation, delete a notice, collect a gift).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "components/BaseListItemRenderer.h"

class MailMessage;
class BaseButton;
class ImageLoader;
namespace display {
class Image;
class NineSliceImage;
}  // namespace display
namespace ui {
class Label;
}

class MailItemRenderer : public BaseListItemRenderer {
public:
    enum class Picture { None, Admin, Sender, Gift };
    enum class Buttons { None, ConfirmCancel, Delete, Collect };
    // What a message of its type shows: picture, text key with its parameters, and buttons.
    struct Look {
        Picture picture = Picture::None;
        std::string textKey;
        std::vector<std::string> params;
        Buttons buttons = Buttons::None;
    };
    static Look lookOf(const MailMessage& m);

    // Box size in percent of the screen.
    static constexpr double BOX_WIDTH = 60, BOX_HEIGHT = 18;

    const std::shared_ptr<ui::Label>& textLabel() const { return text_; }
    const std::shared_ptr<BaseButton>& confirmButton() const { return confirm_; }
    const std::shared_ptr<BaseButton>& cancelButton() const { return cancel_; }
    const std::shared_ptr<BaseButton>& deleteButton() const { return delete_; }
    const std::shared_ptr<BaseButton>& collectButton() const { return collect_; }
    const std::shared_ptr<ImageLoader>& senderPicture() const { return senderPicture_; }

protected:
    void initialize() override;
    void commitData() override;

private:
    void raise(const char* type, bool accepted);
    std::shared_ptr<BaseButton> makeButton(const std::string& key, const std::string& skin, double x,
                                           double y, const char* type, bool accepted);

    std::shared_ptr<display::NineSliceImage> box_;
    std::shared_ptr<ui::Label> text_;
    std::shared_ptr<display::Image> adminPicture_;
    std::shared_ptr<ImageLoader> senderPicture_, giftPicture_;
    std::shared_ptr<BaseButton> confirm_, cancel_, delete_, collect_;
    float w_ = 0, h_ = 0;
};
