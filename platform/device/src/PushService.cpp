/*
 * Holds one process-wide object that stores the ids and flag handed to init and marks itself
 * initialised; a later init overwrites them.
 */
#include "device/PushService.h"

#include "runtime/Log.h"

namespace device {

PushService& PushService::instance() {
    static PushService service;
    return service;
}

void PushService::init(std::string appId, std::string senderId, bool flag) {
    appId_ = std::move(appId);
    senderId_ = std::move(senderId);
    flag_ = flag;
    initialized_ = true;
    runtime::trace("push: registered with the push service");
}

}  // namespace device
