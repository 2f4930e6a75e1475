#include "components/DeedsWindow.h"

#include "components/DeedItemRenderer.h"
#include "components/WindowList.h"
#include "controllers/LocaleController.h"

DeedsWindow::DeedsWindow(std::shared_ptr<ui::ListCollection> deeds)
    : BaseWindow(std::nullopt, true), deeds_(std::move(deeds)) {
    priority = PRIORITY;
    setName("deedsWindow");
}

void DeedsWindow::draw() {
    list_ = makeWindowList(*layout, *uiFactory, LIST_WIDTH, LIST_HEIGHT, DeedItemRenderer::BOX_HEIGHT,
                           ROW_GAP, [] { return std::make_shared<DeedItemRenderer>(); });
    list_->setName("deedsList");
    // The records of the list shown: a later load makes a new list and leaves these as they are.
    list_->setDataProvider(deeds_ ? deeds_ : std::make_shared<ui::ListCollection>());
    addElement(list_);
}

void DeedsWindow::drawAfterSizing() {
    drawBannerHeader(locale->getTranslation("T_Achievements"));
    drawCloseBut();
}
