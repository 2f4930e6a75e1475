// The simulated social network's graph on the HTTP front: who a token belongs to, its friends,
// the identities it may invite, profile pictures, and what its dialogs post (invites, game
// requests, shares), stored so that what was sent can be read back.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "server/Accounts.h"
#include "server/HttpFront.h"
#include "server/Settings.h"
#include "server/Storage.h"

namespace server {

class Graph {
public:
    static constexpr const char* kPrefix = "/graph/";
    static constexpr std::size_t kMaxPostBytes = 4096;
    static constexpr int kMaxPictureSize = 512;

    Graph(const Settings& settings, Storage& storage, Clock clock);
    void attach(HttpFront& front);

    HttpAnswer handle(const HttpRequest& request);

    // Told of every share stored, with the network id of the user who made it.
    std::function<void(const std::string& fbId)> onShareStored;

private:
    const TestIdentity* identityOf(const HttpRequest& request) const;
    std::string pictureUrl(const HttpRequest& request, const std::string& id) const;
    bool friends(const std::string& a, const std::string& b) const;

    const Settings& settings_;
    Storage& storage_;
    Clock clock_;
};

// A square PNG of one colour with a lighter frame (the network's stand-in profile pictures).
std::string squarePng(int size, std::uint32_t rgb);

}  // namespace server
