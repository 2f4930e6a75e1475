// Loads the app's pictures, atlases, sounds and XML files and finds them by id. Folders and files are
// queued, then loadQueue() loads a few files per frame (Stage::advanceFrame drives every loading
// store, or call loadStep() yourself) and reports progress as files finish; the last report is
// exactly 1, once. A missing or broken file gives one log line and is skipped.
//
// Pictures are decoded on worker threads as soon as the load starts; a step only turns decoded
// pictures into textures, in queue order, for at most its time budget, so no frame stalls on a
// large picture. Pictures that no screen shows at start-up can be left to their first lookup
// (setLoadOnFirstUse).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "di/Injectable.h"
#include "display/Texture.h"
#include "display/TextureAtlas.h"

struct Mix_Chunk;
namespace pugi {
class xml_document;
}

namespace display {

struct DecodedPicture;

using SoundPtr = std::shared_ptr<Mix_Chunk>;
using XmlPtr = std::shared_ptr<pugi::xml_document>;

class AssetStore : public di::Injectable {
public:
    explicit AssetStore(float scaleFactor = 1);
    ~AssetStore() override;
    AssetStore(const AssetStore&) = delete;
    AssetStore& operator=(const AssetStore&) = delete;

    float scaleFactor() const { return scale_; }
    void setVerbose(bool v) { verbose_ = v; }
    // How many files one loadStep() handles at most.
    void setFilesPerStep(int n) { filesPerStep_ = n < 1 ? 1 : n; }
    // How long one loadStep() may take (waiting for a decode included) before it leaves the rest
    // to the next frame; it always finishes the file it is on. After 8 steps in a row without a
    // finished file, a step waits for the next picture however long it takes.
    void setStepBudget(std::chrono::microseconds budget) { budget_ = budget; }
    // Pictures whose id this accepts are not loaded with the queue: they are decoded on the frame
    // loop the first time getTexture asks for them (once; a broken one is logged once). Set it
    // before enqueue.
    void setLoadOnFirstUse(std::function<bool(const std::string& id)> lazy) { lazy_ = std::move(lazy); }

    // Queues a file, or every file of a folder and its subfolders (in name order). Kinds by extension:
    // .png .jpg .jpeg textures, .xml atlases (by their root element) or XML documents, .wav .ogg
    // .mp3 sounds; other files are ignored.
    void enqueue(const std::string& path);
    std::size_t queueLength() const { return queue_.size(); }

    // Starts loading the queue; `onProgress` receives ratios from 0 to 1.
    void loadQueue(std::function<void(double)> onProgress);
    bool isLoading() const { return loading_; }
    // Loads the next few files; returns true while loading goes on.
    bool loadStep();
    // Steps every store that is loading (the stage calls this once per frame).
    static void advanceAll();

    // Lookup by id: a file's base name without extension, or an atlas region's name.
    TexturePtr getTexture(const std::string& id) const;
    std::vector<TexturePtr> getTextures(const std::string& prefix = "") const;
    std::vector<std::string> getTextureNames(const std::string& prefix = "") const;
    TextureAtlasPtr getAtlas(const std::string& name) const;
    SoundPtr getSound(const std::string& id) const;
    XmlPtr getXml(const std::string& name) const;

    void addTexture(const std::string& id, TexturePtr t);
    void addAtlas(const std::string& name, TextureAtlasPtr a);
    void removeTexture(const std::string& id, bool dispose = true);
    void removeAtlas(const std::string& name, bool dispose = true);
    // Drops and disposes everything (and stops a running load).
    void purge();

private:
    struct Item {
        std::string path, id, ext;
        std::shared_ptr<DecodedPicture> picture;  // textures: their decode
    };
    void loadItem(Item& item);
    void submitDecodes();
    TexturePtr textureFrom(DecodedPicture& picture) const;
    void finishAtlases();
    void finish();

    float scale_;
    bool verbose_ = false;
    int filesPerStep_ = 3;
    std::chrono::microseconds budget_{6000};
    std::size_t submitted_ = 0;
    // Steps in a row that finished no file; after kMaxStalledSteps the next one waits.
    int stalledSteps_ = 0;
    static constexpr int kMaxStalledSteps = 8;
    std::function<bool(const std::string&)> lazy_;
    // Pictures left to their first lookup, by id: their path.
    mutable std::map<std::string, std::string> lazyPaths_;
    std::vector<Item> queue_;
    std::vector<Item> loadingItems_;
    std::size_t next_ = 0;
    bool loading_ = false;
    std::function<void(double)> onProgress_;
    double lastRatio_ = -1;
    struct PendingAtlas {
        std::string name, xmlPath;
        XmlPtr doc;
    };
    std::vector<PendingAtlas> pendingAtlases_;
    mutable std::map<std::string, TexturePtr> textures_;
    std::map<std::string, TextureAtlasPtr> atlases_;
    std::map<std::string, SoundPtr> sounds_;
    std::map<std::string, XmlPtr> xmls_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

using AssetStorePtr = std::shared_ptr<AssetStore>;

}  // namespace display
