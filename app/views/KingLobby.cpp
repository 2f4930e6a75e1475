/*
 * Adds no behaviour; construction and destruction do only the base lobby's work.
 */
#include "views/KingLobby.h"

KingLobby::KingLobby() = default;
KingLobby::~KingLobby() = default;
