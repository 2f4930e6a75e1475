/*
 * Loads pictures, sounds and XML files in small steps and hands them out by id. enqueue turns
 * paths into queued files, loadQueue makes the queue the running load, and loadStep, which
 * advanceAll calls for each store with a load under way, works through it within a time budget
 * while PictureDecoder decodes pictures ahead. Atlas files wait until the other files are in,
 * because their page may be among them; then finish reports 1.0. A progress callback may purge or
 * destroy the store, so the code around each call is ordered to survive that.
 */
#include "display/AssetStore.h"

#include <SDL2/SDL_mixer.h>

#include <algorithm>
#include <filesystem>
#include <pugixml.hpp>
#include <set>

#include "Log.h"
#include "PictureDecoder.h"

namespace fs = std::filesystem;

namespace display {

namespace {

// Raw pointers to the stores with a load under way. Whatever ends a load (finish, purge, the
// destructor) has to take the store out, or advanceAll would step a store that is gone.
std::vector<AssetStore*>& loadingStores() {
    static std::vector<AssetStore*> stores;
    return stores;
}

// The unsigned char parameter matters: std::tolower is undefined for the negative values a plain
// char can hold.
std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

bool isTextureExt(const std::string& e) {
    return e == ".png" || e == ".jpg" || e == ".jpeg";
}
bool isSoundExt(const std::string& e) {
    return e == ".wav" || e == ".ogg" || e == ".mp3";
}

}  // namespace

// A scale of zero, below zero or NaN fails the comparison and becomes 1.
AssetStore::AssetStore(float scaleFactor) : scale_(scaleFactor > 0 ? scaleFactor : 1) {}

// loadStep holds its own reference to the alive_ flag, so it can still read the false set here
// after a callback has destroyed the store.
AssetStore::~AssetStore() {
    auto& v = loadingStores();
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
    *alive_ = false;
}

// Only collects work: nothing is decoded or read here. A folder is searched with its subfolders.
void AssetStore::enqueue(const std::string& path) {
    std::error_code ec;
    fs::file_status st = fs::status(path, ec);
    if (ec || !fs::exists(st)) {
        logLine("asset \"" + path + "\" not found; skipped");
        return;
    }
    std::vector<fs::path> files;
    if (fs::is_directory(st)) {
        // The error_code forms report trouble instead of throwing. An error ends the walk, but the
        // files found up to then are still queued.
        for (auto it =
                 fs::recursive_directory_iterator(path, fs::directory_options::skip_permission_denied, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            if (it->is_regular_file(ec)) files.push_back(it->path());
        }
        if (ec) logLine("asset folder \"" + path + "\": " + ec.message());
        // The file system gives no fixed order. Sorting makes the load order repeatable, and with
        // it which file wins when two share an id: of a/card.png and b/card.png, the second loads
        // later and replaces the first.
        std::sort(files.begin(), files.end());
    } else {
        files.push_back(path);
    }
    for (const auto& f : files) {
        std::string ext = lower(f.extension().string());
        if (!isTextureExt(ext) && !isSoundExt(ext) && ext != ".xml") {
            if (verbose_) logLine("asset \"" + f.string() + "\" is of no known kind; ignored");
            continue;
        }
        // The id is the bare file name: cards/ace.png becomes "ace", whatever its folder.
        std::string id = f.stem().string();
        // A picture that lazy_ claims stays out of the load; only its path is kept, and getTexture
        // decodes it when it is first asked for.
        if (isTextureExt(ext) && lazy_ && lazy_(id)) {
            lazyPaths_[id] = f.string();
            continue;
        }
        queue_.push_back({f.string(), std::move(id), ext, nullptr});
    }
}

void AssetStore::loadQueue(std::function<void(double)> onProgress) {
    // Joining files keep the running position and its progress. The old callback stays unless a
    // new one is given.
    if (loading_) {
        logLine("asset store: loadQueue while a load is running; the new files join it");
        loadingItems_.insert(loadingItems_.end(), queue_.begin(), queue_.end());
        queue_.clear();
        if (onProgress) onProgress_ = std::move(onProgress);
        submitDecodes();
        return;
    }
    loadingItems_ = std::move(queue_);
    // A moved-from vector has no promised content, so it is emptied explicitly.
    queue_.clear();
    next_ = 0;
    submitted_ = 0;
    stalledSteps_ = 0;
    // Below every possible ratio, so the first one is reported.
    lastRatio_ = -1;
    onProgress_ = std::move(onProgress);
    loading_ = true;
    // From here advanceAll drives the load. Even an empty queue goes this way: its first step
    // finds nothing to do and reports 1.0, so the callback does not run inside loadQueue.
    loadingStores().push_back(this);
    submitDecodes();
}

void AssetStore::submitDecodes() {
    // A few pictures ahead of the one being uploaded keep the workers busy without holding every
    // decoded picture in memory at once.
    constexpr std::size_t kAhead = 8;
    // The window counts files of each kind, not just pictures: with next_ at 5, items up to index
    // 12 are submitted.
    for (; submitted_ < loadingItems_.size() && submitted_ < next_ + kAhead; ++submitted_) {
        Item& item = loadingItems_[submitted_];
        if (isTextureExt(item.ext)) item.picture = PictureDecoder::shared().decode(item.path);
    }
}

// Returns true while files are left. False means that no load was running, that it has finished,
// or that a callback ended it.
bool AssetStore::loadStep() {
    if (!loading_) return false;
    std::shared_ptr<bool> alive = alive_;
    const auto deadline = std::chrono::steady_clock::now() + budget_;
    // A load that has not moved for several frames (a machine busy elsewhere) waits for its next
    // picture, so that it ends after a bounded number of frames.
    const std::size_t before = next_;
    // (A minute stands for "as long as it takes" without overflowing the clock.)
    const auto firstDeadline =
        stalledSteps_ >= kMaxStalledSteps ? deadline + std::chrono::minutes(1) : deadline;
    // Two limits apply: filesPerStep_ files, and the budget. Only the first file of a step may use
    // the longer deadline, since next_ equals before only until one file has gone through.
    for (int k = 0; k < filesPerStep_ && next_ < loadingItems_.size(); ++k) {
        submitDecodes();
        // Not decoded within this frame's time: the next frame goes on with it.
        if (const auto& pic = loadingItems_[next_].picture;
            pic && !PictureDecoder::shared().waitFor(*pic, next_ == before ? firstDeadline : deadline))
            break;
        // next_ moves on before the file is loaded, so a file that fails is passed over and not
        // tried again.
        Item item = std::move(loadingItems_[next_++]);
        loadItem(item);
        bool late = std::chrono::steady_clock::now() >= deadline;
        // The last file is not reported here; finish sends 1.0 once the atlases are built too.
        if (next_ < loadingItems_.size()) {
            double ratio = double(next_) / double(loadingItems_.size());
            // Files that join raise the total, so the ratio can fall: after 3 of 4 (0.75), four
            // more files make the next one 4 of 8 (0.5). Such values are held back until the ratio
            // passes 0.75 again.
            if (ratio > lastRatio_) {
                lastRatio_ = ratio;
                // Called through a copy, because the callback may replace or clear onProgress_, or
                // destroy the store that holds it.
                auto cb = onProgress_;
                if (cb) cb(ratio);
                // alive comes first: if the store is gone, loading_ must not be read.
                if (!*alive || !loading_) return false;
            }
        }
        if (late) break;
    }
    // Counts steps in a row that got no file through; one file is enough to reset it.
    stalledSteps_ = next_ == before ? stalledSteps_ + 1 : 0;
    submitDecodes();
    if (next_ < loadingItems_.size()) return true;
    finishAtlases();
    finish();
    return false;
}

// All state is reset before the callback runs, so the callback can start the next load with
// loadQueue.
void AssetStore::finish() {
    loading_ = false;
    loadingItems_.clear();
    next_ = 0;
    submitted_ = 0;
    auto& v = loadingStores();
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
    auto cb = std::move(onProgress_);
    onProgress_ = nullptr;
    lastRatio_ = 1;
    if (cb) cb(1.0);  // may destroy this store: nothing after it
}

// Steps a snapshot, since callbacks may add or remove stores meanwhile. A pointer is used only if
// it is still listed, which skips stores that an earlier callback destroyed or purged.
void AssetStore::advanceAll() {
    std::vector<AssetStore*> now = loadingStores();
    for (AssetStore* s : now) {
        auto& v = loadingStores();
        if (std::find(v.begin(), v.end(), s) != v.end()) s->loadStep();
    }
}

// The surface taken from the picture is owned here and freed once the texture is made. Null means
// the picture failed or was empty.
TexturePtr AssetStore::textureFrom(DecodedPicture& picture) const {
    if (!picture.error.empty()) {
        logLine(picture.error);
        return nullptr;
    }
    SDL_Surface* s = picture.take();
    if (!s) return nullptr;
    auto t = Texture::fromSurface(s, scale_);
    SDL_FreeSurface(s);
    return t;
}

void AssetStore::loadItem(Item& item) {
    if (isTextureExt(item.ext)) {
        // With no decode from the workers, the picture is decoded here on the calling thread.
        if (!item.picture) {
            item.picture = std::make_shared<DecodedPicture>(item.path);
            PictureDecoder::decodeNow(*item.picture);
        }
        if (auto t = textureFrom(*item.picture)) addTexture(item.id, t);
        item.picture.reset();
        return;
    }
    if (isSoundExt(item.ext)) {
        int freq = 0, channels = 0;
        Uint16 format = 0;
        // Mix_QuerySpec gives 0 while no device is open. Mix_LoadWAV converts to the device's
        // format, so it needs one.
        if (Mix_QuerySpec(&freq, &format, &channels) == 0) {
            logLine("sound \"" + item.path + "\" skipped: no audio device is open");
            return;
        }
        Mix_Chunk* c = Mix_LoadWAV(item.path.c_str());
        if (!c) {
            logLine("cannot load sound \"" + item.path + "\": " + Mix_GetError());
            return;
        }
        sounds_[item.id] = SoundPtr(c, Mix_FreeChunk);
        return;
    }
    auto doc = std::make_shared<pugi::xml_document>();
    pugi::xml_parse_result res = doc->load_file(item.path.c_str());
    if (!res) {
        logLine("cannot read XML \"" + item.path + "\": " + res.description() + " at offset " +
                std::to_string(res.offset));
        return;
    }
    // An atlas waits for finishAtlases, as its page may come later in the queue; other XML is
    // ready at once.
    if (doc->child("TextureAtlas"))
        pendingAtlases_.push_back({item.id, item.path, doc});
    else
        xmls_[item.id] = doc;
}

void AssetStore::finishAtlases() {
    auto pending = std::move(pendingAtlases_);
    pendingAtlases_.clear();
    for (auto& p : pending) {
        // pugixml answers a missing element or attribute with an empty value, so one test covers
        // both.
        std::string image = p.doc->child("TextureAtlas").attribute("imagePath").value();
        if (image.empty()) {
            logLine("atlas \"" + p.xmlPath + "\": no imagePath; skipped");
            continue;
        }
        std::string pageId = fs::path(image).stem().string();
        TexturePtr page;
        auto it = textures_.find(pageId);
        if (it != textures_.end()) {
            // The page belongs to the atlas now; its regions are what the app looks up.
            page = it->second;
            textures_.erase(it);
        } else {
            // Not among the loaded textures: the page is read from the path given relative to the
            // XML file's folder.
            page = Texture::fromFile((fs::path(p.xmlPath).parent_path() / image).string(), scale_);
        }
        if (!page) {
            logLine("atlas \"" + p.xmlPath + "\": its page \"" + image + "\" is missing; skipped");
            continue;
        }
        std::vector<AtlasRegion> regions;
        TextureAtlas::parse(*p.doc, p.xmlPath, regions, nullptr, static_cast<int>(page->sourceRect().w),
                            static_cast<int>(page->sourceRect().h));
        addAtlas(p.name, std::make_shared<TextureAtlas>(page, regions));
    }
}

// Looks among loaded textures first, then lazy pictures, then atlas regions, so a texture hides a
// region of the same name.
TexturePtr AssetStore::getTexture(const std::string& id) const {
    auto it = textures_.find(id);
    if (it != textures_.end()) return it->second;
    if (auto lazy = lazyPaths_.find(id); lazy != lazyPaths_.end()) {
        DecodedPicture picture(lazy->second);
        // Erased before decoding, so a picture that fails is not tried on each later call; the
        // search then goes on to the atlases.
        lazyPaths_.erase(lazy);
        PictureDecoder::decodeNow(picture);
        if (auto t = textureFrom(picture)) return textures_[id] = t;
    }
    for (auto& [name, atlas] : atlases_)
        if (auto t = atlas->getTexture(id)) return t;
    return nullptr;
}

// Names with a common prefix stand together in a sorted map, so each scan starts at lower_bound
// and stops at the first mismatch. The set merges names found in several places. An empty prefix
// matches every name.
std::vector<std::string> AssetStore::getTextureNames(const std::string& prefix) const {
    std::set<std::string> names;
    for (auto it = textures_.lower_bound(prefix);
         it != textures_.end() && it->first.compare(0, prefix.size(), prefix) == 0; ++it)
        names.insert(it->first);
    for (auto it = lazyPaths_.lower_bound(prefix);
         it != lazyPaths_.end() && it->first.compare(0, prefix.size(), prefix) == 0; ++it)
        names.insert(it->first);
    for (auto& [n, atlas] : atlases_)
        for (auto& name : atlas->getNames(prefix)) names.insert(name);
    return {names.begin(), names.end()};
}

// Order is that of the names as text, so "f10" comes before "f2" unless numbers are padded. Lazy
// pictures are decoded here, and one that fails leaves a null in the list.
std::vector<TexturePtr> AssetStore::getTextures(const std::string& prefix) const {
    std::vector<TexturePtr> out;
    for (auto& n : getTextureNames(prefix)) out.push_back(getTexture(n));
    return out;
}

TextureAtlasPtr AssetStore::getAtlas(const std::string& name) const {
    auto it = atlases_.find(name);
    return it == atlases_.end() ? nullptr : it->second;
}

SoundPtr AssetStore::getSound(const std::string& id) const {
    auto it = sounds_.find(id);
    return it == sounds_.end() ? nullptr : it->second;
}

XmlPtr AssetStore::getXml(const std::string& name) const {
    auto it = xmls_.find(name);
    return it == xmls_.end() ? nullptr : it->second;
}

void AssetStore::addTexture(const std::string& id, TexturePtr t) {
    if (!t) return;
    if (verbose_ && textures_.count(id)) logLine("texture \"" + id + "\" replaced");
    textures_[id] = std::move(t);
}

void AssetStore::addAtlas(const std::string& name, TextureAtlasPtr a) {
    if (a) atlases_[name] = std::move(a);
}

// Tries the same places as getTexture but starts with the lazy paths, where there is nothing to
// dispose. Only when no texture has the id are the atlases asked to drop such a region.
void AssetStore::removeTexture(const std::string& id, bool dispose) {
    if (lazyPaths_.erase(id)) return;
    auto it = textures_.find(id);
    if (it != textures_.end()) {
        if (dispose) it->second->dispose();
        textures_.erase(it);
        return;
    }
    for (auto& [n, atlas] : atlases_) atlas->removeRegion(id);
}

void AssetStore::removeAtlas(const std::string& name, bool dispose) {
    auto it = atlases_.find(name);
    if (it == atlases_.end()) return;
    if (dispose) it->second->dispose();
    atlases_.erase(it);
}

// Disposes textures and atlases even if someone still holds them, and ends a running load without
// calling its callback. Called from within a callback, it makes loadStep stop through loading_.
void AssetStore::purge() {
    for (auto& [id, t] : textures_) t->dispose();
    for (auto& [n, a] : atlases_) a->dispose();
    textures_.clear();
    atlases_.clear();
    sounds_.clear();
    xmls_.clear();
    lazyPaths_.clear();
    pendingAtlases_.clear();
    queue_.clear();
    if (loading_) {
        loading_ = false;
        loadingItems_.clear();  // decodes nobody holds are dropped by the workers
        next_ = 0;
        submitted_ = 0;
        onProgress_ = nullptr;
        auto& v = loadingStores();
        v.erase(std::remove(v.begin(), v.end(), this), v.end());
    }
}

}  // namespace display
