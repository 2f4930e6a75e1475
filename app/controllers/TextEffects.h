// Writes a label's text out letter by letter, or counts a number up in a label.
#pragma once

#include "di/Injectable.h"

class TextEffects : public di::Injectable {};
