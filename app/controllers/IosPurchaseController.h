// Purchases through the App Store.
#pragma once

#include "controllers/PurchaseController.h"

class IosPurchaseController : public PurchaseController {};
