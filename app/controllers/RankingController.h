// Loads the rankings from the server.
#pragma once

#include "controllers/BaseController.h"

class RankingController : public BaseController {};
