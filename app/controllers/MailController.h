// Sends the mail commands to the server.
#pragma once

#include "controllers/BaseController.h"

class MailController : public BaseController {};
