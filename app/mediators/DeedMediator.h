// Connects the deeds window and the new-deed banner with the deeds.
#pragma once

#include "mediators/BaseMediator.h"

class DeedMediator : public BaseMediator {};
