// Shows one picture of the picture cache at a fixed size over a default picture, optionally
// through a mask and under a frame. While it is on the stage it counts as a user of its picture,
// so the cache keeps that picture.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "controllers/CacheController.h"
#include "display/Image.h"
#include "display/PixelMaskSprite.h"
#include "display/Sprite.h"

class ImageLoader : public display::Sprite {
public:
    ImageLoader(float width, float height);
    ~ImageLoader() override;

    // Shows the picture of `url`; with localResource, `url` is a packaged path without ".png"
    // ("Assets/gifts/gift_3"). The callback runs once the picture is shown. The URL shown already
    // does nothing; another one releases the current picture first.
    void load(const std::string& url, std::function<void()> callback = {}, bool localResource = false);
    // Replaces the picture shown beneath (the previous one is disposed), sized and masked.
    void setDefaultAvatar(std::shared_ptr<display::Image> defAvatar);
    // Removes the shown picture and releases it in the cache.
    void removeImage();
    // Shows the pictures through `mask` (the previous mask and its container are disposed).
    void setMask(std::shared_ptr<display::Image> mask);
    // A frame on top, sized to the loader.
    void addFrame(std::shared_ptr<display::Image> image);

    float loaderWidth() const { return w_; }
    float loaderHeight() const { return h_; }
    const std::string& url() const { return url_; }
    const std::shared_ptr<display::Image>& image() const { return image_; }
    const std::shared_ptr<display::Image>& defaultAvatar() const { return default_; }
    const std::shared_ptr<display::PixelMaskSprite>& maskContainer() const { return maskContainer_; }

    void dispose() override;

    // The URL that load() asks the cache for.
    static std::string resourceUrl(const std::string& url, bool localResource, bool web);

private:
    void onPictureLoaded(const display::TexturePtr& texture);
    void applyMask(const std::shared_ptr<display::Image>& picture);
    void onAddedToStage();
    void onRemovedFromStage();
    void release();

    float w_, h_;
    std::string url_;
    std::function<void()> callback_;
    CacheController::CallbackId pending_ = 0;
    std::shared_ptr<display::Image> image_;
    std::shared_ptr<display::Image> default_;
    std::shared_ptr<display::Image> mask_;
    std::shared_ptr<display::PixelMaskSprite> maskContainer_;
};
