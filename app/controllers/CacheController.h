// Pictures loaded by URL into textures that every component showing them shares. Each URL is
// loaded once; the components that show a picture count as its users, and once more than
// CACHED_ITEMS pictures are loaded, the least recently used ones that nobody shows are released.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "controllers/BaseController.h"
#include "display/Texture.h"
#include "runtime/FrameLoop.h"
#include "runtime/UrlLoader.h"
#include "util/LinkedList.h"

class CacheController : public BaseController {
public:
    static constexpr std::int32_t CACHED_ITEMS = 50;
    // Downloaded pictures are drawn at half their pixel size (they are fetched at double size).
    static constexpr float TEXTURE_SCALE = 2;

    using Callback = std::function<void(const display::TexturePtr& texture, bool justLoaded)>;
    // Names one waiting callback, so that its requester can take it back; 0 names none.
    using CallbackId = std::uint64_t;

    // Pictures come through `loader` (default: one of its own on the app folder).
    explicit CacheController(std::shared_ptr<runtime::UrlLoader> loader = nullptr);
    ~CacheController() override;

    // Image loaders are not injected; they reach the service here. Null before it exists.
    static CacheController* getInstance();

    // The callback runs at once for a loaded picture (justLoaded false), else when the load
    // completes (true). The user is counted once per URL. The id is for releaseCacheHandle.
    CallbackId getCachedTexture(const std::string& url, Callback callback, const void* textureUser);
    // Counts a user of an existing entry; nothing for an unknown URL or a user already counted.
    void addCacheHandle(const std::string& url, const void* textureUser);
    // Takes back a waiting callback and a user, each only if present. Never releases a picture.
    void releaseCacheHandle(const std::string& url, CallbackId callbackToClear, const void* textureUser);

    // Polls the loader in the frame loop's http phase while the handle lives.
    [[nodiscard]] runtime::StepHandle attach(runtime::FrameLoop& loop) { return loader_->attach(loop); }
    runtime::UrlLoader& loader() { return *loader_; }

    std::int32_t loadedCount() const { return recency_.length(); }
    bool isLoaded(const std::string& url) const;
    bool isLoading(const std::string& url) const;
    std::size_t userCount(const std::string& url) const;
    // Loaded URLs, least recently used first.
    std::vector<std::string> recencyOrder() const;

private:
    struct Record {
        display::TexturePtr texture;
        std::string url;
    };
    struct Entry {
        bool loading = true;
        std::vector<std::pair<CallbackId, Callback>> waiting;
        std::vector<const void*> users;
        display::TexturePtr texture;
        LinkedList<Record>::NodePtr node;
        runtime::UrlLoader::RequestId request = 0;
    };

    void onLoaded(const std::string& url, const runtime::UrlResult& result);
    void releaseUnused();
    static void addUser(Entry& entry, const void* user);

    std::shared_ptr<runtime::UrlLoader> loader_;
    std::unordered_map<std::string, Entry> entries_;
    LinkedList<Record> recency_;
    CallbackId nextCallback_ = 1;
    // Completions check it: the loader may be shared and outlive this cache.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

    static CacheController* instance_;
};
