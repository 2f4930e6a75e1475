/*
 * Keeps string settings in one named local store and hands them out by key. Each call first turns
 * its key into the stored one through storeKey, so reading, saving and clearing agree on where a
 * per-user value lives. Changes go to the in-memory store first and then through write, which
 * traces exceptions instead of passing them on.
 */
#include "controllers/LocalDataController.h"

#include <exception>

#include "di/ServiceContainer.h"
#include "models/AppModel.h"
#include "runtime/LocalStore.h"
#include "runtime/Log.h"

LocalDataController::LocalDataController() : store_(std::make_unique<runtime::LocalStore>(STORE_NAME)) {}

LocalDataController::LocalDataController(const std::filesystem::path& folder)
    : store_(std::make_unique<runtime::LocalStore>(STORE_NAME, folder)) {}

LocalDataController::~LocalDataController() = default;

void LocalDataController::inject(di::Injector& in) {
    BaseController::inject(in);
    in.inject(appModel);
}

std::string LocalDataController::storeKey(const std::string& key, bool isUserCookie) const {
    // Any missing link up to the user falls back to the plain key. With key "sound" and user name
    // "ann" the stored key is "soundann"; before login it is "sound".
    if (!isUserCookie || !appModel || !appModel->localPlayer || !appModel->localPlayer->user) return key;
    return key + appModel->localPlayer->user->name;
}

std::optional<std::string> LocalDataController::getValue(const std::string& key, bool isUserCookie) const {
    return store_->get(storeKey(key, isUserCookie));
}

void LocalDataController::saveValue(const std::string& key, const std::string& value, bool isUserCookie) {
    const std::string k = storeKey(key, isUserCookie);
    try {
        store_->set(k, value);
    } catch (const std::exception& e) {
        // The key is named, never the value: some values (the device id) identify the player.
        runtime::trace("local store: saving \"" + k + "\" failed: " + e.what());
        // A refused value leaves nothing new to flush.
        return;
    }
    write();
}

void LocalDataController::clearValue(const std::string& key, bool isUserCookie) {
    // Removing an absent key changes nothing, so the disk write is skipped.
    if (store_->remove(storeKey(key, isUserCookie))) write();
}

void LocalDataController::write() {
    try {
        // A failed write is traced by the store and keeps the values in memory.
        store_->flush();
    } catch (const std::exception& e) {
        runtime::trace(std::string("local store: writing failed: ") + e.what());
    }
}
