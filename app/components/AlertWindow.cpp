#include "components/AlertWindow.h"

#include "components/BaseButton.h"
#include "controllers/LocaleController.h"
#include "controllers/UserInterfaceFactory.h"
#include "ui/Label.h"

namespace {
constexpr double kLineHeight = 1.2;
constexpr double kHeaderHeight = 12;
}  // namespace

AlertWindow::AlertWindow(std::string text, bool localizeText, std::string butText, bool localizeBut,
                         int numRows)
    : BaseWindow(std::nullopt, true),
      text_(std::move(text)),
      localizeText_(localizeText),
      butText_(std::move(butText)),
      localizeBut_(localizeBut),
      numRows_(numRows) {
    _winBgTexId = BLACK_BG_TEX;
}

void AlertWindow::draw() {
    const std::string text = localizeText_ ? locale->getTranslation(text_) : text_;
    const bool wrap = numRows_ > 1;
    const double height = wrap ? TF_SIZE * numRows_ * kLineHeight : TF_HEIGHT;
    label_ =
        uiFactory->getLabel(text, TF_SIZE, TF_WIDTH, height, nullptr, "MyriadBold", 0xFFFFFF, "center", wrap);
    label_->setName("alertText");
    // A one-line text longer than its width (a long translation, a server's message) wraps in
    // the same box instead of running past the window, and shrinks if it is longer still.
    if (!wrap && label_->textWidth() > label_->boxWidth()) label_->setWordWrap(true);
    fitText(*label_);
    addElement(label_);
    addHorizontalSeparator();
}

void AlertWindow::drawAfterSizing() {
    drawHeader("diceWindowHeader", kHeaderHeight);
    if (addOKBut) {
        okButton_ = addButton(localizeBut_ ? locale->getTranslation(butText_) : butText_, "blackTransBut");
        okButton_->setName("okBut");
    }
}
