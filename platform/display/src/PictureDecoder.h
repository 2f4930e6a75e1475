// Decodes picture files (PNG, JPEG) on a few worker threads, so that the frame loop only turns the
// finished pixels into textures. A picture whose header announces more pixels than a texture may
// hold is refused before any memory is taken for it.
#pragma once

#include <SDL2/SDL.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace display {

// One picture to decode. When `done`, either `surface` holds the pixels (in a format that uploads
// without conversion) or `error` the log line.
struct DecodedPicture {
    explicit DecodedPicture(std::string p) : path(std::move(p)) {}
    ~DecodedPicture();
    DecodedPicture(const DecodedPicture&) = delete;
    DecodedPicture& operator=(const DecodedPicture&) = delete;
    // Hands the surface over to the caller (who frees it).
    SDL_Surface* take();

    const std::string path;
    std::atomic<bool> done{false};
    SDL_Surface* surface = nullptr;
    std::string error;
};

using DecodedPicturePtr = std::shared_ptr<DecodedPicture>;

class PictureDecoder {
public:
    // The workers shared by every asset store (started on first use).
    static PictureDecoder& shared();
    ~PictureDecoder();
    PictureDecoder(const PictureDecoder&) = delete;
    PictureDecoder& operator=(const PictureDecoder&) = delete;

    // Queues a file; a job that nobody holds any more when its turn comes is dropped undecoded.
    DecodedPicturePtr decode(std::string path);
    // Waits until the job is done or the deadline passes; true when done.
    bool waitFor(const DecodedPicture& job, std::chrono::steady_clock::time_point deadline);
    // Decodes on the calling thread.
    static void decodeNow(DecodedPicture& job);

    static constexpr int kMaxSide = 16384;

private:
    explicit PictureDecoder(int threads);
    void work();

    std::mutex mutex_;
    std::condition_variable wake_, finished_;
    std::deque<DecodedPicturePtr> queue_;
    std::vector<std::thread> threads_;
    bool stop_ = false;
};

}  // namespace display
