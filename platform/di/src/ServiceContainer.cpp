#include "di/ServiceContainer.h"

#include <algorithm>
#include <utility>

namespace di {

void Injector::dispatcher(std::shared_ptr<EventBus>& slot) {
    slot = container_.bus_;
}

ServiceContainer::ServiceContainer(std::shared_ptr<EventBus> bus, EventDispatcher* root,
                                   std::string addedEventType, std::string removedEventType)
    : bus_(bus ? std::move(bus) : std::make_shared<EventBus>()),
      root_(root),
      addedType_(std::move(addedEventType)),
      removedType_(std::move(removedEventType)) {
    // Hooked before anything is built: objects added while the services are still being wired are
    // remembered and handled once the build is over.
    if (root_) {
        root_->on(addedType_, this, &ServiceContainer::handleAdded);
        root_->on(removedType_, this, &ServiceContainer::handleRemoved);
    }
    bus_->on(
        ServiceEvent::ADD_SERVICE,
        [this](Event& e) {
            if (auto* se = dynamic_cast<ServiceEvent*>(&e); se && se->service)
                addService(se->service, se->id);
        },
        this);
    bus_->on(
        ServiceEvent::REMOVE_SERVICE,
        [this](Event& e) {
            if (auto* se = dynamic_cast<ServiceEvent*>(&e); se && se->service) removeService(se->service);
        },
        this);
}

ServiceContainer::~ServiceContainer() {
    // Services hold each other (a controller holds the sound service, which holds the controllers'
    // base collaborators...); clearing the injected slots lets them go with the container.
    auto slots = std::move(slots_);
    slots_.clear();
    for (auto& sl : slots) sl.reset();
    if (root_) {
        root_->off(addedType_, this, &ServiceContainer::handleAdded);
        root_->off(removedType_, this, &ServiceContainer::handleRemoved);
    }
    bus_->offAll(this);
}

std::shared_ptr<Injectable> ServiceContainer::lookupClass(std::type_index t, const char* name) const {
    auto it = byClass_.find(t);
    if (it == byClass_.end()) throw ServiceNotFound(std::string("no service registered as class ") + name);
    return it->second;
}

std::shared_ptr<Injectable> ServiceContainer::lookupId(const std::string& id) const {
    auto it = byId_.find(id);
    if (it == byId_.end()) throw ServiceNotFound("no service registered as \"" + id + "\"");
    return it->second;
}

void ServiceContainer::recordSlot(Injectable* owner, const Injectable* held, std::function<void()> reset) {
    slots_.push_back(Slot{owner, held, std::move(reset)});
}

void ServiceContainer::registerEntry(const ServiceEntry& e) {
    if (!e.object) return;
    const Injectable& obj = *e.object;
    std::shared_ptr<Injectable>& key = e.id ? byId_[*e.id] : byClass_[std::type_index(typeid(obj))];
    std::shared_ptr<Injectable> replaced = std::exchange(key, e.object);
    // The object that gave up its key is no longer a service: its recorded slots, and the slots
    // that hold it, must not be reset after it has gone.
    if (replaced && replaced != e.object && !registered(*replaced)) forgetSlots(*replaced);
}

bool ServiceContainer::registered(const Injectable& object) const {
    auto same = [&object](const auto& entry) { return entry.second.get() == &object; };
    return std::any_of(byClass_.begin(), byClass_.end(), same) ||
           std::any_of(byId_.begin(), byId_.end(), same);
}

void ServiceContainer::forgetSlots(const Injectable& object) {
    removeHooks(&object);
    std::vector<Slot> keep;
    keep.reserve(slots_.size());
    auto slots = std::move(slots_);
    slots_.clear();
    for (auto& sl : slots) {
        if (sl.owner == &object || sl.held == &object) {
            // The object lets go of what it holds too, so a service that was injected with itself
            // does not keep itself alive.
            sl.reset();
            continue;
        }
        keep.push_back(std::move(sl));
    }
    // Slots recorded while the resets ran (none are expected) are kept.
    for (auto& sl : slots_) keep.push_back(std::move(sl));
    slots_ = std::move(keep);
}

void ServiceContainer::injectService(Injectable& s) {
    // Slots of a service are recorded so that a removed service can be cleared from them; a
    // re-injection replaces the service's old records.
    slots_.erase(
        std::remove_if(slots_.begin(), slots_.end(), [&s](const Slot& sl) { return sl.owner == &s; }),
        slots_.end());
    Injector in(*this, &s, true);
    s.inject(in);
}

void ServiceContainer::build(std::vector<ServiceEntry> services) {
    building_ = true;
    for (const auto& e : services) registerEntry(e);
    // An entry that another took the key of (a second object of its class, or an add-service raised
    // by an injection or a post-construct) is no longer a service: injecting it would record slots
    // in an object that goes with this list.
    for (const auto& e : services)
        if (e.object && registered(*e.object)) injectService(*e.object);
    for (const auto& e : services)
        if (e.object && registered(*e.object)) e.object->postConstruct();
    building_ = false;
    initialized_ = true;

    // Last added first, as the objects were queued while nothing could be injected yet.
    auto pending = std::move(pendingAdded_);
    pendingAdded_.clear();
    for (auto it = pending.rbegin(); it != pending.rend(); ++it) onDisplayObjectAdded(**it);
}

void ServiceContainer::addService(std::shared_ptr<Injectable> object, std::optional<std::string> id) {
    ServiceEntry e = id ? ServiceEntry(object, *id) : ServiceEntry(object);
    registerEntry(e);
    injectService(*object);
    object->postConstruct();
}

void ServiceContainer::removeService(const std::shared_ptr<Injectable>& object) {
    if (!object) return;
    // Held here until the slots are cleared: the last reference may be one of them.
    std::shared_ptr<Injectable> keepAlive = object;
    // Every slot of every service that holds the object is cleared; the object's own records go too.
    forgetSlots(*object);
    for (auto it = byClass_.begin(); it != byClass_.end();)
        it = it->second == object ? byClass_.erase(it) : std::next(it);
    for (auto it = byId_.begin(); it != byId_.end();)
        it = it->second == object ? byId_.erase(it) : std::next(it);
}

void ServiceContainer::injectInto(Injectable& object) {
    Injector in(*this, &object, false);
    object.inject(in);
    object.postConstruct();
}

void ServiceContainer::handleAdded(Event& e) {
    auto* obj = dynamic_cast<Injectable*>(e.target);
    if (!obj) return;
    if (!initialized_) {
        // Still in the tree when the build ends (removal drops it from this list), so alive.
        pendingAdded_.push_back(obj);
        return;
    }
    onDisplayObjectAdded(*obj);
}

void ServiceContainer::onDisplayObjectAdded(Injectable& obj) {
    injectInto(obj);
    runHooks(viewAdded_, obj);
}

void ServiceContainer::handleRemoved(Event& e) {
    auto* obj = dynamic_cast<Injectable*>(e.target);
    if (!obj) return;
    if (!initialized_) {
        auto forget = [this](Injectable& o) {
            pendingAdded_.erase(std::remove(pendingAdded_.begin(), pendingAdded_.end(), &o),
                                pendingAdded_.end());
        };
        if (walker_)
            walker_(*obj, forget);
        else
            forget(*obj);
        return;
    }
    if (viewRemoved_.empty()) return;
    if (walker_)
        walker_(*obj, [this](Injectable& o) { runHooks(viewRemoved_, o); });
    else
        runHooks(viewRemoved_, *obj);
}

void ServiceContainer::configure(std::vector<std::string> eventPackages,
                                 std::vector<std::string> viewPackages) {
    eventPackages_ = std::move(eventPackages);
    viewPackages_ = std::move(viewPackages);
}

bool ServiceContainer::inViewPackage(const std::string& package) const {
    return !viewPackages_ ||
           std::find(viewPackages_->begin(), viewPackages_->end(), package) != viewPackages_->end();
}

void ServiceContainer::addHook(HookMap& map, const std::type_info& t, std::string package, const void* owner,
                               ViewHook fn) {
    auto& hooks = map[std::type_index(t)];
    for (auto& h : hooks)
        if (h.owner == owner) {
            h.package = std::move(package);
            h.fn = std::move(fn);
            return;
        }
    hooks.push_back(Hook{owner, std::move(package), std::move(fn)});
}

void ServiceContainer::removeHooks(const void* owner) {
    for (HookMap* map : {&viewAdded_, &viewRemoved_})
        for (auto& [type, hooks] : *map)
            std::erase_if(hooks, [owner](const Hook& h) { return h.owner == owner; });
}

void ServiceContainer::runHooks(const HookMap& map, Injectable& obj) const {
    auto it = map.find(std::type_index(typeid(obj)));
    if (it == map.end()) return;
    auto hooks = it->second;  // a hook may register another
    for (auto& h : hooks)
        if (inViewPackage(h.package)) h.fn(obj);
}

}  // namespace di
