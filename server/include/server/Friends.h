// What the zone's friend, profile, gift and challenge commands share with their tests.
#pragma once

#include <optional>

#include "server/Settings.h"

namespace server {

// The mail type of a gift from another player.
inline constexpr int kGiftMailType = 130;

namespace errors {
inline constexpr const char* kUnknownGift = "T_UnknownGift";
inline constexpr const char* kFriendNotOnline = "T_FriendNotOnline";
inline constexpr const char* kNoSuchChallenge = "T_NoSuchChallenge";
}  // namespace errors

// The coins a gift costs: the server's price list, the one the login reply carries. A gift the
// list does not name cannot be bought.
std::optional<int> giftPrice(const Settings& settings, int giftId);

}  // namespace server
