// The percent-based unit system: x and widths are percentages of a reference rectangle's width,
// y, heights and text sizes of its height; every result is snapped to whole device pixels.
#pragma once

#include "controllers/BaseController.h"
#include "display/Geom.h"

namespace display {
class DisplayObject;
}

class LayoutController : public BaseController {
  public:
    using Rect = display::Rectangle;

    // The whole of a reference rectangle, in percent.
    static constexpr Rect FULL_RECT{0, 0, 100, 100};

    // `stageWidth` x `stageHeight` is the stage in stage units; the native display's size in
    // device pixels gives the pixel ratios (the app's stage is one unit per pixel).
    LayoutController(double stageWidth, double stageHeight, double nativeWidth = 0, double nativeHeight = 0);

    // (0, 0, stage width, stage height), read once at construction.
    Rect visVP;
    double visibleAspect = 1;

    bool pixelSnapping() const { return pixelSnapping_; }
    void setPixelSnapping(bool on) { pixelSnapping_ = on; }

    // A null rect means visVP.
    double relX(double val, const Rect* rect = nullptr) const;
    double relY(double val, const Rect* rect = nullptr) const;
    double relWidth(double val, const Rect* rect = nullptr) const;
    double relHeight(double val, const Rect* rect = nullptr) const;
    Rect subRect(double x, double y, double width, double height, const Rect* sourceRect = nullptr) const;
    Rect subRectFromRect(const Rect& rect, const Rect* sourceRect = nullptr) const;

    void setRelativeSize(display::DisplayObject& obj, double width, double height,
                         const Rect* rect = nullptr) const;
    void setToRectangle(display::DisplayObject& obj, const Rect& rect,
                        const Rect* layoutRect = nullptr) const;
    void setPosition(display::DisplayObject& obj, double x, double y, const Rect* layoutRect = nullptr) const;
    void propHeightScale(display::DisplayObject& obj, const Rect* rect, double height) const;
    void propWidthScale(display::DisplayObject& obj, const Rect* rect, double width) const;
    void putInRect(display::DisplayObject& obj, const Rect& containerRect, const Rect* layoutRect = nullptr,
                   double hMargin = 0, double vMargin = 0) const;
    void horizontalAlignLeft(display::DisplayObject& obj, const Rect* rect, double distance) const;
    void horizontalAlignCenter(display::DisplayObject& obj, const Rect* rect = nullptr,
                               double distance = 0) const;
    void horizontalAlignRight(display::DisplayObject& obj, const Rect* rect = nullptr,
                              double distance = 0) const;
    void verticalAlignTop(display::DisplayObject& obj, const Rect* rect, double distance) const;
    void verticalAlignMiddle(display::DisplayObject& obj, const Rect* rect = nullptr,
                             double distance = 0) const;
    void verticalAlignBottom(display::DisplayObject& obj, const Rect* rect, double distance) const;

    // Nearest multiple of the pixel ratio, a half going towards positive infinity.
    double snapX(double v) const { return snap(v, widthPixelRatio_); }
    double snapY(double v) const { return snap(v, heightPixelRatio_); }

  private:
    double snap(double v, double ratio) const;
    const Rect& ref(const Rect* r) const { return r ? *r : visVP; }

    double widthPixelRatio_ = 1;
    double heightPixelRatio_ = 1;
    bool pixelSnapping_ = true;
};
