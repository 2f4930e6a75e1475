/*
 * Places and sizes display objects by percentages of a reference rectangle. relX and relY turn a
 * percentage into a stage position, relWidth and relHeight into a length without the rectangle's
 * origin, and the other layout methods are built on these four. Rectangles that describe a place
 * hold percentages, while the reference rectangle holds stage units.
 */
#include "controllers/LayoutController.h"

#include <cmath>

#include "display/DisplayObject.h"

using display::DisplayObject;

LayoutController::LayoutController(double stageWidth, double stageHeight, double nativeWidth,
                                   double nativeHeight)
    : visVP{0, 0, static_cast<float>(stageWidth), static_cast<float>(stageHeight)} {
    visibleAspect = stageHeight > 0 ? stageWidth / stageHeight : 1;
    // Stage units per native pixel: a stage 400 wide on 800 pixels gives 0.5. A native size of
    // zero leaves the ratio at its initial value.
    if (nativeWidth > 0) widthPixelRatio_ = stageWidth / nativeWidth;
    if (nativeHeight > 0) heightPixelRatio_ = stageHeight / nativeHeight;
}

double LayoutController::snap(double v, double ratio) const {
    if (!pixelSnapping_ || ratio <= 0) return v;
    // Rounds to the nearest multiple of ratio, halves upwards: 10.3 at ratio 0.5 is 20.6 pixels,
    // becomes 21 and returns 10.5.
    return std::floor(v / ratio + 0.5) * ratio;
}

double LayoutController::relX(double val, const Rect* rect) const {
    const Rect& r = ref(rect);
    return snapX(r.x + r.width * val / 100.0);
}

double LayoutController::relY(double val, const Rect* rect) const {
    const Rect& r = ref(rect);
    return snapY(r.y + r.height * val / 100.0);
}

double LayoutController::relWidth(double val, const Rect* rect) const {
    return snapX(ref(rect).width * val / 100.0);
}

double LayoutController::relHeight(double val, const Rect* rect) const {
    return snapY(ref(rect).height * val / 100.0);
}

LayoutController::Rect LayoutController::subRect(double x, double y, double width, double height,
                                                 const Rect* sourceRect) const {
    // Position and size are snapped separately, so edges can differ by a pixel. With one-unit
    // pixels, origin 0 and width 11, x 25 and width 50 give 3 and 6, ending at 9, while relX(75)
    // is 8.
    return Rect{static_cast<float>(relX(x, sourceRect)), static_cast<float>(relY(y, sourceRect)),
                static_cast<float>(relWidth(width, sourceRect)),
                static_cast<float>(relHeight(height, sourceRect))};
}

LayoutController::Rect LayoutController::subRectFromRect(const Rect& rect, const Rect* sourceRect) const {
    return subRect(rect.x, rect.y, rect.width, rect.height, sourceRect);
}

void LayoutController::setRelativeSize(DisplayObject& obj, double width, double height,
                                       const Rect* rect) const {
    obj.setWidth(static_cast<float>(relWidth(width, rect)));
    obj.setHeight(static_cast<float>(relHeight(height, rect)));
}

void LayoutController::setToRectangle(DisplayObject& obj, const Rect& rect, const Rect* layoutRect) const {
    obj.setX(static_cast<float>(relX(rect.x, layoutRect)));
    obj.setY(static_cast<float>(relY(rect.y, layoutRect)));
    obj.setWidth(static_cast<float>(relWidth(rect.width, layoutRect)));
    obj.setHeight(static_cast<float>(relHeight(rect.height, layoutRect)));
}

void LayoutController::setPosition(DisplayObject& obj, double x, double y, const Rect* layoutRect) const {
    obj.setX(static_cast<float>(relX(x, layoutRect)));
    obj.setY(static_cast<float>(relY(y, layoutRect)));
}

void LayoutController::propHeightScale(DisplayObject& obj, const Rect* rect, double height) const {
    double current = obj.height();
    if (current == 0) return;  // nothing to scale from
    double factor = relHeight(height, rect) / current;
    // Read before setHeight, so that the factor applies to the width before scaling. An object 200
    // by 100 brought to height 50 gets factor 0.5 and becomes 100 by 50.
    double w = obj.width();
    obj.setHeight(static_cast<float>(snapY(current * factor)));
    obj.setWidth(static_cast<float>(snapX(w * factor)));
}

void LayoutController::propWidthScale(DisplayObject& obj, const Rect* rect, double width) const {
    double current = obj.width();
    if (current == 0) return;
    double factor = relWidth(width, rect) / current;
    double h = obj.height();
    obj.setWidth(static_cast<float>(snapX(current * factor)));
    obj.setHeight(static_cast<float>(snapY(h * factor)));
}

// Fits the object inside the box with its aspect kept and centres it on the axis that has room
// left. With a layout of 400 by 200 at the origin and a container of 10, 10, 50, 50 without
// margins, the box is 200 by 100; an object of 400 by 100 becomes 200 by 50 and is put at 40, 45.
void LayoutController::putInRect(DisplayObject& obj, const Rect& containerRect, const Rect* layoutRect,
                                 double hMargin, double vMargin) const {
    double bx = containerRect.x + hMargin, by = containerRect.y + vMargin;
    double bw = containerRect.width - 2 * hMargin, bh = containerRect.height - 2 * vMargin;
    if (obj.width() == 0 || obj.height() == 0) return;
    double objectAspect = static_cast<double>(obj.width()) / obj.height();
    double boxW = relWidth(bw, layoutRect), boxH = relHeight(bh, layoutRect);
    double boxAspect = boxH != 0 ? boxW / boxH : 0;
    if (objectAspect > boxAspect) {
        propWidthScale(obj, layoutRect, bw);
        obj.setX(static_cast<float>(relX(bx, layoutRect)));
        // Needs the height after scaling, so propWidthScale must come first.
        obj.setY(static_cast<float>(relY(by, layoutRect) + snapY((boxH - obj.height()) / 2)));
    } else {
        propHeightScale(obj, layoutRect, bh);
        obj.setY(static_cast<float>(relY(by, layoutRect)));
        obj.setX(static_cast<float>(relX(bx, layoutRect) + snapX((boxW - obj.width()) / 2)));
    }
}

void LayoutController::horizontalAlignLeft(DisplayObject& obj, const Rect* rect, double distance) const {
    // x places the pivot, so the pivot's offset is added to bring the left edge to the wanted
    // position.
    obj.setX(static_cast<float>(relX(distance, rect) + snapX(obj.pivotX())));
}

void LayoutController::horizontalAlignCenter(DisplayObject& obj, const Rect* rect, double distance) const {
    obj.setX(static_cast<float>(relX(50 + distance, rect) - snapX(obj.width() / 2.0 - obj.pivotX())));
}

void LayoutController::horizontalAlignRight(DisplayObject& obj, const Rect* rect, double distance) const {
    // The distance counts inwards from the right edge: in a width of 400 from 0, 10 means 360, so
    // an object 100 wide with pivot 0 gets x 260.
    obj.setX(static_cast<float>(relX(100 - distance, rect) - snapX(obj.width() - obj.pivotX())));
}

void LayoutController::verticalAlignTop(DisplayObject& obj, const Rect* rect, double distance) const {
    obj.setY(static_cast<float>(relY(distance, rect) + snapY(obj.pivotY())));
}

void LayoutController::verticalAlignMiddle(DisplayObject& obj, const Rect* rect, double distance) const {
    // A positive distance gives a larger y than the exact middle.
    obj.setY(static_cast<float>(relY(50 + distance, rect) - snapY(obj.height() / 2.0 - obj.pivotY())));
}

void LayoutController::verticalAlignBottom(DisplayObject& obj, const Rect* rect, double distance) const {
    obj.setY(static_cast<float>(relY(100 - distance, rect) - snapY(obj.height() - obj.pivotY())));
}
