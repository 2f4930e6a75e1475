// Translated texts of the current language.
#pragma once

#include "controllers/BaseController.h"

class LocaleController : public BaseController {};
