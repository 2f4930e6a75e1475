// The action buttons of a profile, per case.
#include <gtest/gtest.h>

#include "components/ProfileWin.h"

namespace {

using Keys = std::vector<std::string>;

TEST(ProfileActions, EachButtonFollowsItsRule) {
    struct Row {
        // Printed with a failed comparison to tell which row it was.
        const char* what;
        ProfileWin::Case c;
        Keys expected;
    };
    // Some rows differ in a single value to isolate a rule: for an online friend, going from King
    // to Backgammon adds T_Challenge, and for a stranger, clearing the third flag takes it away.
    const Row rows[] = {
        {"own profile", {true, false, true, false, "King", true}, {}},
        {"online friend in the King lobby", {false, true, true, true, "King", true}, {"T_SendGift"}},
        {"stranger off the buddy list, lobby",
         {false, false, true, false, "King", true},
         {"T_Challenge", "T_SendGift", "T_SendFriendInvite"}},
        {"offline friend, lobby", {false, true, true, false, "King", true}, {"T_Challenge", "T_SendGift"}},
        {"online friend in Backgammon",
         {false, true, true, true, "Backgammon", true},
         {"T_Challenge", "T_SendGift"}},
        {"stranger at the card table",
         {false, false, false, false, "King", true},
         {"T_SendGift", "T_SendFriendInvite"}},
        {"no price list this run", {false, true, false, false, "King", false}, {}},
    };
    // The vectors are compared in order, so the sequence of the buttons counts as well as their
    // presence.
    for (const Row& r : rows) EXPECT_EQ(ProfileWin::actionsFor(r.c), r.expected) << r.what;
}

}  // namespace
