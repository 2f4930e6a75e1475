// Large textured meshes drawn in horizontal bands side by side for the software renderer. SDL's
// software renderer fills triangles pixel by pixel on one thread; a tilted card table's perspective
// pass covers much of the screen and is redrawn whenever a card in it moves. Each lane owns a
// software renderer of its own (SDL renderers are not shared between threads) with its own copy of
// the mesh's texture, draws the whole mesh clipped to its band with the same SDL call the frame's
// renderer would use, and hands back the band's pixels. The first band is the caller's own: it
// draws it with its renderer while the lanes draw theirs.
#pragma once

#include <SDL2/SDL.h>

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace display {

struct MeshJob {
    // The texture: ARGB8888 pixels, rows packed, and how it is sampled.
    const std::uint32_t* pixels = nullptr;
    int width = 0, height = 0;
    bool linear = true;
    // Triangles in the output's pixels, drawn without blending.
    const SDL_Vertex* vertices = nullptr;
    int vertexCount = 0;
    const int* indices = nullptr;
    int indexCount = 0;
    // The output, outWidth x outHeight pixels.
    int outWidth = 0, outHeight = 0;
};

struct MeshBand {
    int y0 = 0, y1 = 0;
    std::vector<std::uint32_t> out;  // ARGB8888, outWidth x (y1 - y0)
    bool ok = false;
};

class BandWorkers {
public:
    // `threads` workers, one band each, besides the caller's band.
    explicit BandWorkers(int threads);
    ~BandWorkers();
    BandWorkers(const BandWorkers&) = delete;
    BandWorkers& operator=(const BandWorkers&) = delete;

    // Splits the job's output into bands (the first, [0] of the result, is the caller's) and has
    // the lanes draw theirs; the job must stay until finish() returns.
    const std::vector<MeshBand>& start(const MeshJob& job);
    // Waits for the lanes; their bands are [1] on.
    const std::vector<MeshBand>& finish();

private:
    struct Lane;
    void loop(std::size_t lane);

    std::vector<std::unique_ptr<Lane>> lanes_;
    std::vector<MeshBand> bands_;
    std::vector<std::thread> threads_;
    std::mutex mu_;
    std::condition_variable wake_, done_;
    std::uint64_t generation_ = 0;
    int pending_ = 0;
    bool stop_ = false;
    const MeshJob* job_ = nullptr;
};

}  // namespace display
