// The lucky wheel: 24 sectors with their prize texts on a rotating part, lamps around it. The
// finger turns it; the strength of the flick decides the extra turns, and the wheel then glides to
// a stop with the server's final sector at the top. Angles are radians, clockwise positive.
#pragma once

#include <functional>
#include <memory>

#include "components/BaseComponent.h"
#include "display/Geom.h"

class AppModel;
namespace display {
class TouchEvent;
}

class LuckyWheel : public BaseComponent {
public:
    static constexpr double PI = 3.14159265358979323846;
    static constexpr double SECTOR_ANGLE = PI / 12;
    static constexpr int SECTORS = 24;
    static constexpr double MIN_FLICK = 0.04;
    static constexpr double STOP_ANGLE = 0.001;

    void inject(di::Injector& in) override;
    void create() override;
    void finishCreate();
    void onSpinComplete(std::function<void()> handler) { spinComplete_ = std::move(handler); }
    void resetWheel();

    double angularSpeed() const { return angularSpeed_; }
    void setAngularSpeed(double v) { angularSpeed_ = v; }
    double wheelRotation() const { return rotation_; }
    void setWheelRotation(double r);
    double finalAngle() const { return final_; }
    bool updating() const { return updating_; }
    const std::shared_ptr<display::Sprite>& rotatingPart() const { return wheel_; }

    // Extra whole turns for a flick that swept `speed` radians in its last report (0: no spin).
    static int extraTurns(double speed);
    // Where a spin that starts at rotation `r` ends, `u` in [0, 1) placing it inside the sector.
    static double finalAngleFor(double r, int turns, int finalSector, double u);
    // The rotation the next frame of a spin reaches from `rotation` (ends exactly on `final`).
    static double spinStep(double rotation, double final, double speed);

    // The finger, in stage coordinates, as the touch handler sees it.
    void touchBegan(display::Point global);
    void touchMoved(display::Point previousGlobal);
    void touchEnded();
    void update();

    bool tweenGet(std::string_view property, double& out) const override;
    bool tweenSet(std::string_view property, double value) override;

    std::shared_ptr<AppModel> appModel;

private:
    void onTouch(display::TouchEvent& e);
    void onFrame(di::Event&);
    void setUpdating(bool on);
    double angleOf(display::Point global) const;
    std::shared_ptr<display::Sprite> prizeText(int reward, float symbolHeight) const;

    std::shared_ptr<display::Sprite> wheel_;
    display::Point origin_;
    double startAngle_ = 0, angularSpeed_ = 0, final_ = 0, rotation_ = 0;
    std::function<void()> spinComplete_;
    bool clicksAllowed_ = false;
    bool updating_ = false;
};
