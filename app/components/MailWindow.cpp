/*
 * Shows the mail model's collection in a scrolling list. draw fills the list once and then listens
 * for model updates, each of which runs refresh again, so both paths bind the data in the same
 * way.
 */
#include "components/MailWindow.h"

#include "components/MailItemRenderer.h"
#include "components/WindowList.h"
#include "controllers/LocaleController.h"
#include "di/ServiceContainer.h"
#include "events/AppEvent.h"
#include "models/MailModel.h"

MailWindow::MailWindow() : BaseWindow(std::nullopt, true) {
    priority = PRIORITY;
    setName("mailWindow");
}

void MailWindow::inject(di::Injector& in) {
    BaseWindow::inject(in);
    in.inject(mailModel);
}

void MailWindow::draw() {
    list_ = makeWindowList(*layout, *uiFactory, LIST_WIDTH, LIST_HEIGHT, MailItemRenderer::BOX_HEIGHT,
                           ROW_GAP, [] { return std::make_shared<MailItemRenderer>(); });
    list_->setName("mailList");
    refresh();
    addElement(list_);
    addMap(mailModel, AppEvent::MODEL_UPDATED, this, &MailWindow::refresh);
}

void MailWindow::drawAfterSizing() {
    drawBannerHeader(locale->getTranslation("T_Messages"));
    drawCloseBut();
}

void MailWindow::refresh() {
    if (!list_) return;
    auto messages = mailModel ? mailModel->messagesList : nullptr;
    // The list gets the model's own collection; a missing model or collection is replaced by an
    // empty one, which clears earlier rows.
    list_->setDataProvider(messages ? messages : std::make_shared<ui::ListCollection>());
}
