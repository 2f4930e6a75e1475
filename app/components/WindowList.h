// The scrolling list of the mail and deeds windows: one column of rows, scrolled by touch and by
// the factory's fixed scroll bar.
#pragma once

#include <functional>
#include <memory>

#include "ui/List.h"

class LayoutController;
class UserInterfaceFactory;

// Sizes in percent of the screen; the row's width is the list's less its scroll bar.
std::shared_ptr<ui::List> makeWindowList(const LayoutController& layout, const UserInterfaceFactory& factory,
                                         double width, double height, double rowHeight, double gap,
                                         std::function<ui::ListItemRendererPtr()> rows);
