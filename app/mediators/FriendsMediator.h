// Connects the friends menu with the friends service.
#pragma once

#include "mediators/BaseMediator.h"

class FriendsMediator : public BaseMediator {};
