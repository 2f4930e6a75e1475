// Looks up images, textures and sounds by id over a stack of asset stores: the main store of the
// packaged assets first, then the stores that screens load for themselves while they are shown.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "controllers/BaseController.h"
#include "display/AssetStore.h"
#include "display/Image.h"

class AssetsController : public BaseController {
public:
    // Drawn for a texture id that no store holds; the main store must have it.
    static constexpr const char* EMPTY_TEXTURE = "empty_texture";

    // The main store arrives here as the AssetStore service.
    void inject(di::Injector& in) override;

    const display::AssetStorePtr& assetManager() const { return main_; }
    // Becomes the first store of the stack (replacing a previous main store).
    void setAssetManager(display::AssetStorePtr store);

    // The first store in stack order that has the id, else the main store's "empty_texture" (null
    // only when even that is missing, which is traced once).
    display::TexturePtr getTexture(const std::string& textureId) const;
    std::shared_ptr<display::Image> getImage(const std::string& textureId) const;
    // From the main store only; null when it has no such sound.
    display::SoundPtr getSound(const std::string& soundId) const;
    float scaleFactor() const { return main_ ? main_->scaleFactor() : 1.0f; }

    // A screen's store goes to the end of the stack; removing it purges it.
    void addManager(const display::AssetStorePtr& store);
    void removeManager(const display::AssetStorePtr& store);

    std::size_t stackSize() const { return stack_.size(); }

private:
    display::AssetStorePtr main_;
    std::vector<display::AssetStorePtr> stack_;
    mutable bool emptyMissingTraced_ = false;
};
