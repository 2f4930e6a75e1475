/*
 * Copies a deed's fields from a server object; the profile form leaves rewardClaimed, gift and
 * userDeedId as they were, so a reused record keeps its old values there.
 */
#include "models/Deed.h"

#include "net/ServerObject.h"

void Deed::initFrom(const net::ServerObject& o) {
    complete = o.getBool("complete");
    rewardClaimed = o.getBool("rewardClaimed");
    type = o.getInt("type");
    progress = o.getInt("progress");
    goal = o.getInt("goal");
    gift = o.getInt("gift");
    deedId = o.getInt("deedId");
    userDeedId = o.getInt("userDeedId");
}

void Deed::initForProfile(const net::ServerObject& o) {
    complete = o.getInt("complete") == 1;
    type = o.getInt("type");
    progress = o.getInt("progress");
    goal = o.getInt("goal");
    deedId = o.getInt("deedId");
}
