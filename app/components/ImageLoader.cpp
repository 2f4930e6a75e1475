/*
 * Loads a picture through the shared cache and layers it between a default picture and a frame,
 * inside a mask container if there is one. url_ ties the steps together: it names the picture
 * wanted, lets late answers be recognised and tells release() what to give back. It must therefore
 * be cleared only after release(). Leaving the stage empties the loader completely, so whoever
 * puts it back has to set its pictures, mask and frame again.
 */
#include "components/ImageLoader.h"

#include <exception>

#include "display/Events.h"
#include "models/AppModel.h"
#include "runtime/Log.h"

ImageLoader::ImageLoader(float width, float height) : w_(width), h_(height) {
    on(
        display::Event::ADDED_TO_STAGE, [this](di::Event&) { onAddedToStage(); }, this);
    on(
        display::Event::REMOVED_FROM_STAGE, [this](di::Event&) { onRemovedFromStage(); }, this);
}

// The cache is given this loader's raw pointer, so the claim is returned before the object goes.
// After dispose() url_ is empty and nothing happens here.
ImageLoader::~ImageLoader() {
    release();
}

namespace {
// A picture handed over already scaled (a row fits its frame picture to the row first) would be
// drawn at that scale times the size it is given.
void sizeTo(display::Image& picture, float w, float h) {
    picture.setScale(1);
    picture.setSize(w, h);
}
}  // namespace

// With "Assets/gifts/gift_3" as a local resource this gives "./Assets/gifts/gift_3.png" on the web
// and "app:/Assets/gifts/gift_3.png" elsewhere. Other URLs pass unchanged.
std::string ImageLoader::resourceUrl(const std::string& url, bool localResource, bool web) {
    if (!localResource) return url;
    return (web ? "./" : "app:/") + url + ".png";
}

// Leaves url_ as it is, so a caller that is done with the picture clears it afterwards; otherwise
// the next release() would give the same URL back again.
void ImageLoader::release() {
    if (url_.empty()) return;
    if (auto* cache = CacheController::getInstance()) cache->releaseCacheHandle(url_, pending_, this);
    pending_ = 0;
}

void ImageLoader::load(const std::string& url, std::function<void()> callback, bool localResource) {
    const AppModel* app = AppModel::getInstance();
    const std::string full = resourceUrl(url, localResource, app && app->web);
    // Compares the full URL, the form url_ holds. The callback of such a repeated call is not kept
    // or run.
    if (full == url_) return;
    removeImage();
    url_ = full;
    callback_ = callback ? std::move(callback) : [] {};
    auto* cache = CacheController::getInstance();
    if (!cache) {
        runtime::trace("image loader: there is no picture cache; the default picture stays");
        return;
    }
    try {
        // The cache may answer at once, inside this call.
        const std::string asked = url_;
        auto id = cache->getCachedTexture(
            asked,
            [this, asked](const display::TexturePtr& t, bool) {
                // After loading A and then B, A's answer arrives with asked = A while url_ is B,
                // and is dropped. This is why asked is a copy.
                if (asked != url_) return;
                pending_ = 0;
                onPictureLoaded(t);
            },
            this);
        // If the answer came inside the call, image_ is already set and no request is open, so the
        // id must not be stored. The URL check covers a callback that has already asked for
        // another picture.
        if (!image_ && url_ == asked) pending_ = id;
    } catch (const std::exception& e) {
        runtime::trace(std::string("image loader: the picture could not be asked for: ") + e.what());
    }
}

void ImageLoader::onPictureLoaded(const display::TexturePtr& texture) {
    if (image_) {
        image_->removeFromParent(true);
        image_.reset();
    }
    image_ = std::make_shared<display::Image>(texture);
    sizeTo(*image_, w_, h_);
    // On top of the default picture, under a frame.
    if (default_ && default_->parent() == this)
        addChildAt(image_, getChildIndex(default_.get()) + 1);
    else if (maskContainer_ && maskContainer_->parent() == this)
        addChildAt(image_, getChildIndex(maskContainer_.get()) + 1);
    else
        addChildAt(image_, 0);
    // Moves the picture from the place just chosen into the mask container; without a mask it
    // stays where it is.
    applyMask(image_);
    // Called through a copy, because the callback may call load() and so replace callback_ while
    // it runs.
    auto cb = callback_;
    if (cb) cb();
}

void ImageLoader::setDefaultAvatar(std::shared_ptr<display::Image> defAvatar) {
    if (default_) {
        default_->removeFromParent(true);
        default_.reset();
    }
    if (!defAvatar) return;
    default_ = std::move(defAvatar);
    sizeTo(*default_, w_, h_);
    addChildAt(default_, 0);
    applyMask(default_);
}

// The default picture, mask and frame stay. With url_ empty, a late answer no longer matches and
// the same URL can be loaded again.
void ImageLoader::removeImage() {
    if (image_) {
        image_->removeFromParent(true);
        image_.reset();
    }
    release();
    url_.clear();
}

void ImageLoader::setMask(std::shared_ptr<display::Image> mask) {
    if (maskContainer_) {
        // The pictures inside stay: they go back to the loader before the container goes.
        for (const auto& picture : {default_, image_})
            if (picture && picture->parent() == maskContainer_.get()) addChildAt(picture, 0);
        maskContainer_->removeFromParent(true);
        maskContainer_.reset();
    }
    if (mask_) {
        mask_->dispose();
        mask_.reset();
    }
    if (!mask) return;
    mask_ = std::move(mask);
    maskContainer_ = std::make_shared<display::PixelMaskSprite>();
    addChildAt(maskContainer_, 0);
    if (default_) applyMask(default_);
    if (image_) applyMask(image_);
}

void ImageLoader::applyMask(const std::shared_ptr<display::Image>& picture) {
    if (!maskContainer_ || !mask_ || !picture) return;
    // The mask is slightly smaller than the pictures and centred: for a 100 by 100 loader it is 98
    // by 98 at (1, 1), which trims the outer edge.
    sizeTo(*mask_, w_ * 0.98f, h_ * 0.98f);
    mask_->setPosition(w_ * 0.01f, h_ * 0.01f);
    // The loaded picture goes over the default one.
    if (picture == default_)
        maskContainer_->addChildAt(picture, 0);
    else
        maskContainer_->addChild(picture);
    maskContainer_->setMask(mask_);
}

void ImageLoader::addFrame(std::shared_ptr<display::Image> image) {
    if (!image) return;
    sizeTo(*image, w_, h_);
    // The loader keeps no pointer to the frame, and each call adds another one on top. Pictures
    // that load later are inserted beneath it.
    addChild(image);
}

void ImageLoader::onAddedToStage() {
    // Applies to a picture loaded before the loader came onto the stage; leaving the stage clears
    // both image_ and url_.
    if (image_ && !url_.empty())
        if (auto* cache = CacheController::getInstance()) cache->addCacheHandle(url_, this);
}

void ImageLoader::onRemovedFromStage() {
    release();
    // Everything shown is disposed here, so it is forgotten too: a later load shows the picture
    // again, and nothing is disposed twice.
    removeChildren(0, -1, true);
    // The mask is not added as a child here, so it is disposed separately from the children.
    if (mask_) mask_->dispose();
    image_.reset();
    default_.reset();
    mask_.reset();
    maskContainer_.reset();
    url_.clear();
}

void ImageLoader::dispose() {
    release();
    url_.clear();
    display::Sprite::dispose();
}
