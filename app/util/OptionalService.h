// Injection of a service that a build (or a test's wiring) may leave out: the slot stays empty.
#pragma once

#include <memory>
#include <string>

#include "di/ServiceContainer.h"

template <class T>
void injectOptional(di::Injector& in, std::shared_ptr<T>& slot) {
    try {
        in.inject(slot);
    } catch (const di::ServiceNotFound&) {
        slot.reset();
    }
}

template <class T>
void injectOptional(di::Injector& in, std::shared_ptr<T>& slot, const std::string& id) {
    try {
        in.inject(slot, id);
    } catch (const di::ServiceNotFound&) {
        slot.reset();
    }
}
