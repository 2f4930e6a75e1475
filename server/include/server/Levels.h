// Levels from experience: level 1 starts at 0 experience and level n + 1 at thresholds[n - 1].
#pragma once

#include <vector>

namespace server {

struct LevelBand {
    int level = 1;
    int currLvlXp = 0;  // experience at which this level started
    int nextLvlXp = 0;  // experience at which the next one starts; equal to currLvlXp at the top
};

class Levels {
public:
    explicit Levels(std::vector<int> thresholds);
    LevelBand bandFor(int experience) const;
    int maxLevel() const { return static_cast<int>(thresholds_.size()) + 1; }
    // Coins paid for reaching level `level`.
    static int rewardFor(int level, int perLevel) { return level * perLevel; }

private:
    std::vector<int> thresholds_;  // ascending; a table that was not is cut at its first step down
};

}  // namespace server
