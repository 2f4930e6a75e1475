// Connects the mail window and the new-mail banner with the mail.
#pragma once

#include "mediators/BaseMediator.h"

class MailMediator : public BaseMediator {};
