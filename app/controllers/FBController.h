// Facebook; this base, for devices without it, does nothing.
#pragma once

#include <optional>
#include <string>

#include "controllers/BaseController.h"

class FBController : public BaseController {
public:
    explicit FBController(std::string appId) : appId(std::move(appId)) {}
    std::string appId;

    // The access token sent with the game-server login; none without Facebook.
    virtual std::optional<std::string> getToken() const { return std::nullopt; }
};
