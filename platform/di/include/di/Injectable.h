// What the service container knows of an object: it can pull its collaborators in `inject`
// and finish its set-up in `postConstruct`. Services, display objects and models derive from it.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <typeindex>

namespace di {

class Injector;

class Injectable {
  public:
    virtual ~Injectable() = default;
    // Pulls collaborators: in.inject(server); in.inject(analytics, "analytics"); in.dispatcher(dispatcher);
    virtual void inject(Injector&) {}
    // Runs once after every service has been injected (for a display object: right after its own
    // injection, inside the addChild that put it under the root).
    virtual void postConstruct() {}
};

// Thrown where an injection names a service that is not registered.
class ServiceNotFound : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

}  // namespace di
