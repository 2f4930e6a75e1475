/*
 * Keeps one entry per picture URL and a recency list that holds loaded pictures only, oldest at
 * the head. A request for a loaded picture moves it to the tail and answers at once; a request
 * during a load joins the waiting callbacks; the first request starts the load. onLoaded then
 * fills the entry, appends it to the list, runs the waiting callbacks and trims the list. A loaded
 * entry and its list node must be added and removed together.
 */
#include "controllers/CacheController.h"

#include <algorithm>

#include "runtime/Log.h"

CacheController* CacheController::instance_ = nullptr;

CacheController::CacheController(std::shared_ptr<runtime::UrlLoader> loader)
    : loader_(loader ? std::move(loader) : std::make_shared<runtime::UrlLoader>()) {
    instance_ = this;
}

CacheController::~CacheController() {
    if (instance_ == this) instance_ = nullptr;
    for (auto& [url, entry] : entries_)
        if (entry.loading) loader_->cancel(entry.request);
}

CacheController* CacheController::getInstance() {
    return instance_;
}

void CacheController::addUser(Entry& entry, const void* user) {
    // A null user is not counted, so a picture requested without one can go in any trim that finds
    // the list over its limit.
    if (user && std::find(entry.users.begin(), entry.users.end(), user) == entry.users.end())
        entry.users.push_back(user);
}

CacheController::CallbackId CacheController::getCachedTexture(const std::string& url, Callback callback,
                                                              const void* textureUser) {
    auto it = entries_.find(url);
    if (it != entries_.end() && !it->second.loading) {
        Entry& entry = it->second;
        recency_.remove(entry.node);
        entry.node = recency_.addLast(Record{entry.texture, url});
        addUser(entry, textureUser);
        display::TexturePtr texture = entry.texture;
        if (callback) callback(texture, false);
        return 0;
    }
    // The counter starts at 1, so 0 stays free to mean that nothing waits.
    const CallbackId id = callback ? nextCallback_++ : 0;
    if (it != entries_.end()) {
        if (callback) it->second.waiting.emplace_back(id, std::move(callback));
        addUser(it->second, textureUser);
        return id;
    }
    // operator[] creates the entry with loading true, so a second request for this URL before the
    // answer joins it and starts no second load.
    Entry& entry = entries_[url];
    if (callback) entry.waiting.emplace_back(id, std::move(callback));
    addUser(entry, textureUser);
    // The completion comes from a later poll, never inside this call.
    std::weak_ptr<bool> alive = alive_;
    entry.request = loader_->load(url, [this, url, alive](const runtime::UrlResult& r) {
        if (alive.lock()) onLoaded(url, r);
    });
    return id;
}

void CacheController::onLoaded(const std::string& url, const runtime::UrlResult& result) {
    auto it = entries_.find(url);
    if (it == entries_.end()) return;
    display::TexturePtr texture;
    if (result.success)
        texture = display::Texture::fromMemory(result.bytes.data(), result.bytes.size(), TEXTURE_SCALE);
    if (!texture) {
        // Dropped, so that a later request tries again; the requesters keep their default pictures.
        // The URL is not traced: player picture addresses may carry a token.
        runtime::trace("picture cache: a picture could not be loaded (" +
                       (result.success ? std::string("not a PNG or JPEG picture") : result.error) + ")");
        // Erasing the entry also discards its users and its waiting callbacks, which are not run.
        entries_.erase(it);
        return;
    }
    Entry& entry = it->second;
    // Set before the callbacks run, so that one asking for this URL again gets the loaded picture
    // at once.
    entry.loading = false;
    entry.texture = texture;
    entry.node = recency_.addLast(Record{texture, url});
    auto waiting = std::move(entry.waiting);
    entry.waiting.clear();
    // A callback may ask for pictures itself; the entry is looked up by URL again afterwards.
    for (auto& waiter : waiting)
        runtime::guarded([&] { waiter.second(texture, true); }, runtime::Errors::global(), "picture loaded");
    // Trimming comes after the callbacks, so that users they add with addCacheHandle still hold
    // the new picture.
    releaseUnused();
}

// Walks from the least recently used end and skips pictures in use. With 52 loaded and the first,
// third and fourth unused, the first and third go and the walk stops at 50. If too few are unused,
// the list stays over the limit until a later load.
void CacheController::releaseUnused() {
    auto* node = recency_.head();
    while (recency_.length() > CACHED_ITEMS && node) {
        auto* next = node->next();
        auto it = entries_.find(node->data.url);
        if (it != entries_.end() && it->second.users.empty()) {
            display::TexturePtr texture = it->second.texture;
            recency_.remove(node);
            entries_.erase(it);
            if (texture) texture->dispose();
        }
        node = next;
    }
}

void CacheController::addCacheHandle(const std::string& url, const void* textureUser) {
    auto it = entries_.find(url);
    if (it != entries_.end()) addUser(it->second, textureUser);
}

// The entry and a running load stay even when no callback and no user is left; an unused picture
// goes only in releaseUnused, after a later load.
void CacheController::releaseCacheHandle(const std::string& url, CallbackId callbackToClear,
                                         const void* textureUser) {
    auto it = entries_.find(url);
    if (it == entries_.end()) return;
    Entry& entry = it->second;
    if (callbackToClear)
        std::erase_if(entry.waiting, [&](const auto& w) { return w.first == callbackToClear; });
    if (textureUser) std::erase(entry.users, textureUser);
}

bool CacheController::isLoaded(const std::string& url) const {
    auto it = entries_.find(url);
    return it != entries_.end() && !it->second.loading;
}

bool CacheController::isLoading(const std::string& url) const {
    auto it = entries_.find(url);
    return it != entries_.end() && it->second.loading;
}

std::size_t CacheController::userCount(const std::string& url) const {
    auto it = entries_.find(url);
    return it == entries_.end() ? 0 : it->second.users.size();
}

std::vector<std::string> CacheController::recencyOrder() const {
    std::vector<std::string> out;
    for (auto* n = recency_.head(); n; n = n->next()) out.push_back(n->data.url);
    return out;
}
