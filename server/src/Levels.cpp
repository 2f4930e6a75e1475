/*
 * Turns an experience total into a level and the thresholds around it.
 */
#include "server/Levels.h"

#include <algorithm>

namespace server {

Levels::Levels(std::vector<int> thresholds) {
    int last = 0;
    for (int t : thresholds) {
        // Stops at the first threshold that does not rise: 100, 250, 200, 400 keeps only 100 and
        // 250.
        if (t <= last) break;
        thresholds_.push_back(t);
        last = t;
    }
}

LevelBand Levels::bandFor(int experience) const {
    LevelBand band;
    // With those two, experience 100 gives level 2, from 100 to 250; at 250 both ends are 250.
    auto passed = std::upper_bound(thresholds_.begin(), thresholds_.end(), experience) - thresholds_.begin();
    band.level = static_cast<int>(passed) + 1;
    band.currLvlXp = passed == 0 ? 0 : thresholds_[static_cast<std::size_t>(passed - 1)];
    band.nextLvlXp = static_cast<std::size_t>(passed) < thresholds_.size()
                         ? thresholds_[static_cast<std::size_t>(passed)]
                         : band.currLvlXp;
    return band;
}

}  // namespace server
