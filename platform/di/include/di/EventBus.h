// The one shared dispatcher of the app, carrying application events. Never part of the display
// tree, so nothing on it bubbles.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "di/EventDispatcher.h"
#include "di/Injectable.h"

namespace di {

class EventBus : public EventDispatcher, public Injectable {};

// Raised on the EventBus to register a service at run time, or to remove one.
class ServiceEvent : public Event {
  public:
    static constexpr const char* ADD_SERVICE = "addService";
    static constexpr const char* REMOVE_SERVICE = "removeService";

    ServiceEvent(std::string type, std::shared_ptr<Injectable> service,
                 std::optional<std::string> id = std::nullopt)
        : Event(std::move(type)), service(std::move(service)), id(std::move(id)) {}

    std::shared_ptr<Injectable> service;
    std::optional<std::string> id;
};

}  // namespace di
