// A slot-machine reel: four cells running down past the three rows in view. Told its final
// symbol, the next cell to wrap round shows it and the reel slows so that this cell stops in the
// middle row; then it raises "STOP".
#pragma once

#include <array>
#include <memory>

#include "components/BaseComponent.h"

class SlotsSymbol;

class Reel : public BaseComponent {
public:
    static constexpr const char* STOP = "STOP";
    static constexpr int CELLS = 4;
    static constexpr double TOP_SPEED = 0.6;  // cell heights per frame

    void create() override;
    void spin();
    void setFinalSymbolId(int finalSymbol) { pendingFinal_ = finalSymbol; }
    // The cell that stopped in the middle row; null before the reel has been told its symbol.
    const std::shared_ptr<SlotsSymbol>& getFinalSymbol() const { return finalCell_; }
    void resetFinalSymbol() { finalCell_.reset(); }

    double yVelocity() const { return speed_; }
    void setYVelocity(double v) { speed_ = v; }
    bool spinning() const { return updating_; }
    double cellHeight() const { return h_; }
    const std::array<std::shared_ptr<SlotsSymbol>, CELLS>& cells() const { return cells_; }

    // One frame of the reel's run (the frame loop calls it while the reel spins).
    void update();

    bool tweenGet(std::string_view property, double& out) const override;
    bool tweenSet(std::string_view property, double value) override;

private:
    void onFrame(di::Event&);
    void setUpdating(bool on);

    std::array<std::shared_ptr<SlotsSymbol>, CELLS> cells_;
    std::shared_ptr<SlotsSymbol> finalCell_;
    double h_ = 1, topSpeed_ = 0.6, speed_ = 0, distance_ = 1;
    int pendingFinal_ = -1;
    bool updating_ = false;
};
