// The mailbox: a scrolling list of the messages, one MailItemRenderer each, following the mail
// model as it changes.
#pragma once

#include <memory>

#include "components/BaseWindow.h"

class MailModel;
namespace ui {
class List;
}

class MailWindow : public BaseWindow {
public:
    static constexpr int PRIORITY = 5;
    static constexpr double LIST_WIDTH = 64, LIST_HEIGHT = 57, ROW_GAP = 1.5;

    MailWindow();
    void inject(di::Injector& in) override;

    std::shared_ptr<MailModel> mailModel;
    const std::shared_ptr<ui::List>& list() const { return list_; }

protected:
    void draw() override;
    void drawAfterSizing() override;

private:
    void refresh();
    std::shared_ptr<ui::List> list_;
};
