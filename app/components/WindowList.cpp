/*
 * Turns percentages of the screen into a ready-set list, so that its callers share one scrolling
 * behaviour.
 */
#include "components/WindowList.h"

#include "components/DynamicList.h"
#include "controllers/LayoutController.h"
#include "controllers/UserInterfaceFactory.h"

std::shared_ptr<ui::List> makeWindowList(const LayoutController& layout, const UserInterfaceFactory& factory,
                                         double width, double height, double rowHeight, double gap,
                                         std::function<ui::ListItemRendererPtr()> rows) {
    // The app's list measures as its box, so the window sizes around it before any row exists.
    auto list = std::make_shared<DynamicList>(
        static_cast<float>(layout.relWidth(width)), static_cast<float>(layout.relHeight(height)),
        static_cast<float>(layout.relHeight(rowHeight)), static_cast<float>(layout.relHeight(gap)));
    // Rows scroll in one direction only, and the bar's factory belongs to that vertical direction.
    list->setHorizontalScrollPolicy(ui::ScrollPolicy::Off);
    list->setVerticalScrollBarFactory(factory.getDefaultScrollBarFactory());
    list->setScrollBarDisplayMode(ui::ScrollBarDisplayMode::Fixed);
    // The row factory is moved into the list and called later, so whatever it captures must still
    // be valid whenever the list makes rows.
    list->setItemRendererFactory(std::move(rows));
    return list;
}
