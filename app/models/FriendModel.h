// The friends service: the player's friends and their online state.
#pragma once

#include <nlohmann/json.hpp>
#include <vector>

#include "data/InvitableFriend.h"
#include "models/BaseModel.h"

class FriendModel : public BaseModel {
public:
    std::vector<InvitableFriend> invitableFriends;
    bool allInvitableSelected = false;

    // Called by the Facebook controller with the parsed answer of the invitable-friends request.
    virtual void setInvitableFriends(const nlohmann::json& reply) {
        allInvitableSelected = false;
        invitableFriends.clear();
        const auto data = reply.find("data");
        if (data == reply.end() || !data->is_array()) return;
        for (const auto& e : *data) {
            if (!e.is_object()) continue;
            InvitableFriend f;
            f.fbName = e.value("name", std::string());
            f.inviteToken = e.value("id", std::string());
            if (auto p = e.find("picture"); p != e.end() && p->is_object()) {
                if (auto d = p->find("data"); d != p->end() && d->is_object())
                    f.fbAvatar = d->value("url", std::string());
            }
            invitableFriends.push_back(std::move(f));
        }
    }
};
