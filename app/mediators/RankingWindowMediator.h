// Connects the rankings window with the rankings.
#pragma once

#include "mediators/BaseMediator.h"

class RankingWindowMediator : public BaseMediator {};
