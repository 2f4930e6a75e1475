/*
 * Draws one mesh on several threads and gathers the pixels in bands_. start fills in the bands and
 * the job, then raises generation_ under mu_ to wake the workers; each draws its band and lowers
 * pending_, and finish waits for that to reach zero. Each start needs its finish before the next,
 * and a lane's band may be read only after finish.
 */
#include "BandWorkers.h"

#include <algorithm>

namespace display {

// Keeps its textures from job to job. Once built it is used by its own worker alone, until the
// threads are joined and it is destroyed.
struct BandWorkers::Lane {
    SDL_Surface* surface = nullptr;
    SDL_Renderer* sdl = nullptr;
    SDL_Texture* source = nullptr;
    int sourceW = 0, sourceH = 0;
    SDL_Texture* target = nullptr;
    int targetW = 0, targetH = 0;

    // SDL's software renderer needs a surface, but drawing goes to the target texture, so one
    // pixel is enough. If this fails, draw leaves its band not ok.
    Lane() {
        surface = SDL_CreateRGBSurfaceWithFormat(0, 1, 1, 32, SDL_PIXELFORMAT_ARGB8888);
        if (surface) sdl = SDL_CreateSoftwareRenderer(surface);
    }
    // Textures go before the renderer that owns them, and the surface last because the renderer
    // refers to it.
    ~Lane() {
        if (source) SDL_DestroyTexture(source);
        if (target) SDL_DestroyTexture(target);
        if (sdl) SDL_DestroyRenderer(sdl);
        if (surface) SDL_FreeSurface(surface);
    }

    // The texture keeps the job's exact size: the vertices' texture coordinates are relative to it.
    bool ensureSource(int w, int h) {
        if (source && sourceW == w && sourceH == h) return true;
        if (source) SDL_DestroyTexture(source);
        source = SDL_CreateTexture(sdl, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, w, h);
        sourceW = w;
        sourceH = h;
        return source != nullptr;
    }

    // Only grows: 800x300 followed by a need for 600x400 gives 800x400, so changing sizes soon
    // stop causing new textures.
    bool ensureTarget(int w, int h) {
        if (target && targetW >= w && targetH >= h) return true;
        if (target) SDL_DestroyTexture(target);
        targetW = std::max(w, targetW);
        targetH = std::max(h, targetH);
        target = SDL_CreateTexture(sdl, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, targetW, targetH);
        return target != nullptr;
    }

    void draw(const MeshJob& j, MeshBand& b) {
        // Each early return below leaves the band marked as failed.
        b.ok = false;
        const int h = b.y1 - b.y0;
        if (!sdl || h <= 0 || !ensureSource(j.width, j.height) || !ensureTarget(j.outWidth, b.y1)) return;
        if (SDL_UpdateTexture(source, nullptr, j.pixels, j.width * 4) != 0) return;
        SDL_SetTextureBlendMode(source, SDL_BLENDMODE_NONE);
        SDL_SetTextureScaleMode(source, j.linear ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
        SDL_SetRenderTarget(sdl, target);
        // The whole mesh, clipped to the band: each pixel is filled as it would be in one pass. (Moved
        // up to a smaller target, the triangles' pixels would not all be the same.)
        SDL_Rect band{0, b.y0, j.outWidth, h};
        SDL_RenderSetClipRect(sdl, &band);
        SDL_SetRenderDrawBlendMode(sdl, SDL_BLENDMODE_NONE);
        // The target still holds the last job's pixels; what the mesh does not cover must come
        // back fully transparent.
        SDL_SetRenderDrawColor(sdl, 0, 0, 0, 0);
        SDL_RenderFillRect(sdl, &band);
        SDL_RenderGeometry(sdl, source, j.vertices, j.vertexCount, j.indices, j.indexCount);
        b.out.resize(static_cast<std::size_t>(j.outWidth) * static_cast<std::size_t>(h));
        b.ok = SDL_RenderReadPixels(sdl, &band, SDL_PIXELFORMAT_ARGB8888, b.out.data(), j.outWidth * 4) == 0;
        SDL_RenderSetClipRect(sdl, nullptr);
    }
};

BandWorkers::BandWorkers(int threads) {
    for (int i = 0; i < std::max(1, threads); ++i) lanes_.push_back(std::make_unique<Lane>());
    // One more than the lanes, for the caller's band. Sized before the threads start, as they hold
    // references into it while drawing.
    bands_.resize(lanes_.size() + 1);
    for (std::size_t i = 0; i < lanes_.size(); ++i) threads_.emplace_back(&BandWorkers::loop, this, i);
}

BandWorkers::~BandWorkers() {
    {
        std::lock_guard<std::mutex> lock(mu_);
        // Set under the lock, so a worker about to sleep cannot miss it. A worker that is drawing
        // finishes its band first.
        stop_ = true;
    }
    wake_.notify_all();
    for (auto& t : threads_) t.join();
}

void BandWorkers::loop(std::size_t lane) {
    std::uint64_t seen = 0;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(mu_);
            // Comparing generations ignores spurious wake-ups and keeps a quick lane from drawing
            // the same job twice.
            wake_.wait(lock, [&] { return stop_ || generation_ != seen; });
            if (stop_) return;
            seen = generation_;
        }
        // Drawn without the lock, or the lanes would take turns. Each writes only its own band.
        lanes_[lane]->draw(*job_, bands_[lane + 1]);
        {
            std::lock_guard<std::mutex> lock(mu_);
            --pending_;
        }
        done_.notify_one();
    }
}

const std::vector<MeshBand>& BandWorkers::start(const MeshJob& job) {
    const int n = static_cast<int>(bands_.size());
    for (int i = 0; i < n; ++i) {
        // Neighbours share the same rounded edge, so no row is lost or doubled: 100 rows in 3
        // bands split at 0, 33, 66 and 100.
        bands_[std::size_t(i)].y0 = job.outHeight * i / n;
        bands_[std::size_t(i)].y1 = job.outHeight * (i + 1) / n;
    }
    job_ = &job;
    {
        // The job and bands are written before this lock, which makes them visible to the workers
        // that take it afterwards.
        std::lock_guard<std::mutex> lock(mu_);
        pending_ = static_cast<int>(lanes_.size());
        ++generation_;
    }
    wake_.notify_all();
    return bands_;
}

const std::vector<MeshBand>& BandWorkers::finish() {
    std::unique_lock<std::mutex> lock(mu_);
    done_.wait(lock, [&] { return pending_ == 0; });
    job_ = nullptr;
    return bands_;
}

}  // namespace display
