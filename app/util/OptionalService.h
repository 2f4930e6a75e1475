// Injection of a service that a build (or a test's wiring) may leave out: the slot stays empty.
#pragma once

#include <memory>

#include "di/ServiceContainer.h"

template <class T>
void injectOptional(di::Injector& in, std::shared_ptr<T>& slot) {
    try {
        in.inject(slot);
    } catch (const di::ServiceNotFound&) {
        slot.reset();
    }
}
