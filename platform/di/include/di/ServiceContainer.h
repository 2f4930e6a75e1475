// The dependency-injection container: holds every long-lived object of the app as a service keyed
// by its exact class or by a string id, fills their slots, runs their post-construct step, and
// injects display objects as they are added under the root.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "di/EventBus.h"
#include "di/EventDispatcher.h"
#include "di/Injectable.h"

namespace di {

class ServiceContainer;

// A service as handed to the container: the object, and the id it is registered under (none:
// registered under its exact class).
struct ServiceEntry {
    std::shared_ptr<Injectable> object;
    std::optional<std::string> id;

    template <class T>
    ServiceEntry(std::shared_ptr<T> o) : object(std::move(o)) {}  // NOLINT: registered by class
    template <class T>
    ServiceEntry(std::shared_ptr<T> o, std::string i) : object(std::move(o)), id(std::move(i)) {}
};

// Handed to Injectable::inject. Slots filled through it are recorded (for services) so that a
// service removed later is cleared from every slot that holds it.
class Injector {
public:
    // By exact class: the slot's declared class T must be the class the service was registered as.
    template <class T>
    void inject(std::shared_ptr<T>& slot);
    // By id: any service registered under the id whose class is T or derives from it.
    template <class T>
    void inject(std::shared_ptr<T>& slot, const std::string& id);
    // The EventBus.
    void dispatcher(std::shared_ptr<EventBus>& slot);

    // View hooks of the service being injected (see ServiceContainer::onViewAdded); a service
    // injected again keeps one hook per view class.
    template <class View>
    void onViewAdded(std::function<void(View&)> fn);
    template <class View>
    void onViewRemoved(std::function<void(View&)> fn);

    // Lookups that fill no slot (for write accessors).
    template <class T>
    std::shared_ptr<T> get();
    template <class T>
    std::shared_ptr<T> get(const std::string& id);

private:
    friend class ServiceContainer;
    Injector(ServiceContainer& c, Injectable* owner, bool recordSlots)
        : container_(c), owner_(owner), recordSlots_(recordSlots) {}

    template <class T>
    void record(std::shared_ptr<T>& slot);

    ServiceContainer& container_;
    Injectable* owner_;
    bool recordSlots_;
};

class ServiceContainer {
public:
    // The hook types for views: called with an object of exactly the class the hook was made for.
    using ViewHook = std::function<void(Injectable&)>;

    // `root` is the object whose bubbling "added" events announce display objects (may be null in
    // tests that need no display). Nothing is registered until build().
    ServiceContainer(std::shared_ptr<EventBus> bus, EventDispatcher* root,
                     std::string addedEventType = "added", std::string removedEventType = "removed");
    ~ServiceContainer();
    ServiceContainer(const ServiceContainer&) = delete;
    ServiceContainer& operator=(const ServiceContainer&) = delete;

    // Registers every entry, then injects every service, then runs every post-construct. Objects
    // added under the root meanwhile are handled afterwards, the last added first.
    void build(std::vector<ServiceEntry> services);
    bool initialized() const { return initialized_; }

    std::shared_ptr<EventBus> eventBus() const { return bus_; }

    template <class T>
    std::shared_ptr<T> get() {
        return std::static_pointer_cast<T>(lookupClass(std::type_index(typeid(T)), typeid(T).name()));
    }
    template <class T>
    std::shared_ptr<T> get(const std::string& id) {
        auto obj = std::dynamic_pointer_cast<T>(lookupId(id));
        if (!obj) throw ServiceNotFound("service \"" + id + "\" is not a " + typeid(T).name());
        return obj;
    }
    bool has(const std::string& id) const { return byId_.count(id) != 0; }
    template <class T>
    bool has() const {
        return byClass_.count(std::type_index(typeid(T))) != 0;
    }

    // Run-time registration (what the add-service and remove-service events do).
    void addService(std::shared_ptr<Injectable> object, std::optional<std::string> id = std::nullopt);
    void removeService(const std::shared_ptr<Injectable>& object);

    // Injects a display object (or any object) that is not a service: slots are filled but not
    // recorded, then its post-construct runs.
    void injectInto(Injectable& object);

    // The configuration's package lists. A view class names its package in `VIEW_PACKAGE`; once
    // the view packages are configured, only views of a class directly in one of them are announced
    // to the hooks (a container never configured announces every hooked class). The event packages
    // are kept and change nothing.
    void configure(std::vector<std::string> eventPackages, std::vector<std::string> viewPackages);
    const std::vector<std::string>& eventPackages() const { return eventPackages_; }
    const std::optional<std::vector<std::string>>& viewPackages() const { return viewPackages_; }

    // View hooks per exact class, one per (owner, class): a second one from the same owner replaces
    // the first. A service that is removed or replaced loses its hooks.
    template <class View>
    void onViewAdded(const void* owner, std::function<void(View&)> fn) {
        addHook(viewAdded_, typeid(View), packageOf<View>(), owner,
                [fn](Injectable& o) { fn(static_cast<View&>(o)); });
    }
    template <class View>
    void onViewRemoved(const void* owner, std::function<void(View&)> fn) {
        addHook(viewRemoved_, typeid(View), packageOf<View>(), owner,
                [fn](Injectable& o) { fn(static_cast<View&>(o)); });
    }
    void removeHooks(const void* owner);

    // Walks a removed subtree: the display layer hands every object of it here.
    using SubtreeWalker = std::function<void(Injectable&, const std::function<void(Injectable&)>&)>;
    void setSubtreeWalker(SubtreeWalker w) { walker_ = std::move(w); }

private:
    friend class Injector;
    struct Slot {
        Injectable* owner;
        const Injectable* held;
        std::function<void()> reset;
    };
    struct Hook {
        const void* owner;
        std::string package;
        ViewHook fn;
    };
    template <class View>
    static std::string packageOf() {
        if constexpr (requires { View::VIEW_PACKAGE; })
            return View::VIEW_PACKAGE;
        else
            return {};
    }
    using HookMap = std::unordered_map<std::type_index, std::vector<Hook>>;

    std::shared_ptr<Injectable> lookupClass(std::type_index t, const char* name) const;
    std::shared_ptr<Injectable> lookupId(const std::string& id) const;
    void recordSlot(Injectable* owner, const Injectable* held, std::function<void()> reset);
    void registerEntry(const ServiceEntry& e);
    // Whether the object is still registered under some key.
    bool registered(const Injectable& object) const;
    // Resets and drops every slot that the object owns or that holds it.
    void forgetSlots(const Injectable& object);
    void injectService(Injectable& s);
    void handleAdded(Event& e);
    void handleRemoved(Event& e);
    void onDisplayObjectAdded(Injectable& obj);
    void addHook(HookMap& map, const std::type_info& t, std::string package, const void* owner, ViewHook fn);
    void runHooks(const HookMap& map, Injectable& obj) const;
    bool inViewPackage(const std::string& package) const;

    std::shared_ptr<EventBus> bus_;
    EventDispatcher* root_;
    std::string addedType_, removedType_;
    std::unordered_map<std::type_index, std::shared_ptr<Injectable>> byClass_;
    std::unordered_map<std::string, std::shared_ptr<Injectable>> byId_;
    std::vector<Slot> slots_;
    HookMap viewAdded_, viewRemoved_;
    std::vector<std::string> eventPackages_;
    std::optional<std::vector<std::string>> viewPackages_;
    SubtreeWalker walker_;
    bool building_ = false;
    bool initialized_ = false;
    std::vector<Injectable*> pendingAdded_;
};

template <class T>
void Injector::inject(std::shared_ptr<T>& slot) {
    slot = container_.get<T>();
    record(slot);
}

template <class T>
void Injector::inject(std::shared_ptr<T>& slot, const std::string& id) {
    slot = container_.get<T>(id);
    record(slot);
}

template <class View>
void Injector::onViewAdded(std::function<void(View&)> fn) {
    container_.onViewAdded<View>(owner_, std::move(fn));
}

template <class View>
void Injector::onViewRemoved(std::function<void(View&)> fn) {
    container_.onViewRemoved<View>(owner_, std::move(fn));
}

template <class T>
std::shared_ptr<T> Injector::get() {
    return container_.get<T>();
}

template <class T>
std::shared_ptr<T> Injector::get(const std::string& id) {
    return container_.get<T>(id);
}

template <class T>
void Injector::record(std::shared_ptr<T>& slot) {
    if (!recordSlots_ || !slot) return;
    std::shared_ptr<T>* p = &slot;
    // Compared with the removed service as an Injectable, whatever base T is.
    const Injectable* held = slot.get();
    container_.recordSlot(owner_, held, [p] { p->reset(); });
}

}  // namespace di
