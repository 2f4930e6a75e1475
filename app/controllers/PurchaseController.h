// The shop's purchases; this base has no store behind it.
#pragma once

#include "controllers/BaseController.h"

class PurchaseController : public BaseController {};
