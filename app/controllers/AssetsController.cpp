/*
 * Keeps the main store both as main_ and as the front entry of stack_, and setAssetManager changes
 * the two together. Texture lookups walk the stack in order, so an id held by several stores comes
 * from the earliest.
 */
#include "controllers/AssetsController.h"

#include <algorithm>

#include "di/ServiceContainer.h"
#include "runtime/Log.h"

void AssetsController::inject(di::Injector& in) {
    BaseController::inject(in);
    setAssetManager(in.get<display::AssetStore>());
}

// The old main store leaves the stack without being purged. A null argument leaves only the
// screens' stores.
void AssetsController::setAssetManager(display::AssetStorePtr store) {
    if (main_) std::erase(stack_, main_);
    main_ = std::move(store);
    if (main_) stack_.insert(stack_.begin(), main_);
}

display::TexturePtr AssetsController::getTexture(const std::string& textureId) const {
    for (const auto& store : stack_)
        if (auto t = store->getTexture(textureId)) return t;
    display::TexturePtr empty = main_ ? main_->getTexture(EMPTY_TEXTURE) : nullptr;
    if (!empty && !emptyMissingTraced_) {
        emptyMissingTraced_ = true;
        runtime::trace(std::string("assets: the main store has no \"") + EMPTY_TEXTURE +
                       "\"; missing pictures draw as nothing");
    }
    return empty;
}

std::shared_ptr<display::Image> AssetsController::getImage(const std::string& textureId) const {
    return std::make_shared<display::Image>(getTexture(textureId));
}

display::SoundPtr AssetsController::getSound(const std::string& soundId) const {
    return main_ ? main_->getSound(soundId) : nullptr;
}

void AssetsController::addManager(const display::AssetStorePtr& store) {
    // A repeated add is ignored, so a single removeManager call takes the store out.
    if (!store || std::find(stack_.begin(), stack_.end(), store) != stack_.end()) return;
    stack_.push_back(store);
}

void AssetsController::removeManager(const display::AssetStorePtr& store) {
    // The main store holds the packaged assets for the whole run; it is never purged here.
    if (!store || store == main_) return;
    auto it = std::find(stack_.begin(), stack_.end(), store);
    if (it == stack_.end()) return;
    // Taken off the stack before the purge, so that no lookup reaches a store that is being
    // emptied.
    stack_.erase(it);
    store->purge();
}
