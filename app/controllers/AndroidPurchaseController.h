// Purchases through Google Play billing.
#pragma once

#include "controllers/PurchaseController.h"

class AndroidPurchaseController : public PurchaseController {};
