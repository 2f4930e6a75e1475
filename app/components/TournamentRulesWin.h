// How the tournament works, in one text, with an OK button.
#pragma once

#include "components/BaseWindow.h"

class TournamentRulesWin : public BaseWindow {
public:
    TournamentRulesWin();

protected:
    void draw() override;
    void drawAfterSizing() override;
};
