#include "components/WindowList.h"

#include "controllers/LayoutController.h"
#include "controllers/UserInterfaceFactory.h"
#include "ui/Layout.h"

std::shared_ptr<ui::List> makeWindowList(const LayoutController& layout, const UserInterfaceFactory& factory,
                                         double width, double height, double rowHeight, double gap,
                                         std::function<ui::ListItemRendererPtr()> rows) {
    auto list = std::make_shared<ui::List>();
    auto column = std::make_shared<ui::VerticalLayout>();
    column->gap = static_cast<float>(layout.relHeight(gap));
    list->setLayout(column);
    list->setSize(static_cast<float>(layout.relWidth(width)), static_cast<float>(layout.relHeight(height)));
    list->setTypicalItemSize(0, static_cast<float>(layout.relHeight(rowHeight)));
    list->setHorizontalScrollPolicy(ui::ScrollPolicy::Off);
    list->setVerticalScrollBarFactory(factory.getDefaultScrollBarFactory());
    list->setScrollBarDisplayMode(ui::ScrollBarDisplayMode::Fixed);
    list->setItemRendererFactory(std::move(rows));
    return list;
}
