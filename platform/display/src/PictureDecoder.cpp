#include "PictureDecoder.h"

#include <SDL2/SDL_image.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>

namespace display {

namespace {

constexpr std::uintmax_t kMaxFileBytes = 256u << 20;

std::uint32_t be16(const unsigned char* p) {
    return (std::uint32_t(p[0]) << 8) | p[1];
}
std::uint32_t be32(const unsigned char* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

// The size a PNG or JPEG header announces; false when it says none (other formats: the decoder
// decides, and the size is checked after decoding).
bool announcedSize(const std::vector<unsigned char>& d, std::uint32_t& w, std::uint32_t& h) {
    static const unsigned char png[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (d.size() >= 24 && std::equal(png, png + 8, d.begin()) &&
        std::equal(d.begin() + 12, d.begin() + 16, "IHDR")) {
        w = be32(&d[16]);
        h = be32(&d[20]);
        return true;
    }
    if (d.size() < 4 || d[0] != 0xFF || d[1] != 0xD8) return false;
    // JPEG: walk the segments up to the frame header.
    std::size_t i = 2;
    while (i + 4 <= d.size()) {
        if (d[i] != 0xFF) return false;
        unsigned char marker = d[i + 1];
        if (marker == 0xFF) {
            ++i;
            continue;
        }
        if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            i += 2;
            continue;
        }
        std::size_t len = be16(&d[i + 2]);
        bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame && i + 9 <= d.size()) {
            h = be16(&d[i + 5]);
            w = be16(&d[i + 7]);
            return true;
        }
        if (len < 2) return false;
        i += 2 + len;
    }
    return false;
}

// The texture format SDL would convert to anyway, done here off the frame loop: 32-bit pixels,
// without an alpha channel where the picture has none.
SDL_Surface* uploadable(SDL_Surface* s) {
    const SDL_PixelFormat* f = s->format;
    bool keyed = SDL_HasColorKey(s) == SDL_TRUE || f->palette;
    Uint32 want = f->Amask == 0 && !keyed ? SDL_PIXELFORMAT_RGB888 : SDL_PIXELFORMAT_ARGB8888;
    if (f->format == want) return s;
    SDL_Surface* c = SDL_ConvertSurfaceFormat(s, want, 0);
    if (!c) return s;
    SDL_FreeSurface(s);
    return c;
}

}  // namespace

DecodedPicture::~DecodedPicture() {
    if (surface) SDL_FreeSurface(surface);
}

SDL_Surface* DecodedPicture::take() {
    SDL_Surface* s = surface;
    surface = nullptr;
    return s;
}

void PictureDecoder::decodeNow(DecodedPicture& job) {
    auto fail = [&job](const std::string& why) {
        job.error = "cannot load texture \"" + job.path + "\": " + why;
    };
    std::ifstream in(job.path, std::ios::binary | std::ios::ate);
    std::streamoff size = in ? static_cast<std::streamoff>(in.tellg()) : -1;
    if (size <= 0) {
        fail("cannot read the file");
    } else if (static_cast<std::uintmax_t>(size) > kMaxFileBytes) {
        fail("the file is too large (" + std::to_string(size) + " bytes)");
    } else {
        std::vector<unsigned char> bytes(static_cast<std::size_t>(size));
        in.seekg(0);
        in.read(reinterpret_cast<char*>(bytes.data()), size);
        std::uint32_t w = 0, h = 0;
        if (!in) {
            fail("cannot read the file");
        } else if (announcedSize(bytes, w, h) && (w == 0 || h == 0 || w > kMaxSide || h > kMaxSide)) {
            fail("a picture of " + std::to_string(w) + "x" + std::to_string(h) + " pixels is refused");
        } else {
            SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
            SDL_Surface* s = rw ? IMG_Load_RW(rw, 1) : nullptr;
            if (!s) {
                fail(IMG_GetError());
            } else if (s->w <= 0 || s->h <= 0 || s->w > kMaxSide || s->h > kMaxSide) {
                fail("a picture of " + std::to_string(s->w) + "x" + std::to_string(s->h) +
                     " pixels is refused");
                SDL_FreeSurface(s);
            } else {
                job.surface = uploadable(s);
            }
        }
    }
    job.done.store(true, std::memory_order_release);
}

PictureDecoder& PictureDecoder::shared() {
    // Decoding is the slow part; a few threads keep the frame loop's core free.
    static PictureDecoder pool(static_cast<int>(std::clamp(std::thread::hardware_concurrency() / 2, 1u, 4u)));
    return pool;
}

PictureDecoder::PictureDecoder(int threads) {
    // Loader set-up is not thread-safe: done once here, on the caller's thread.
    IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
    for (int i = 0; i < threads; ++i) threads_.emplace_back([this] { work(); });
}

PictureDecoder::~PictureDecoder() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
        queue_.clear();
    }
    wake_.notify_all();
    for (auto& t : threads_) t.join();
}

DecodedPicturePtr PictureDecoder::decode(std::string path) {
    auto job = std::make_shared<DecodedPicture>(std::move(path));
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.push_back(job);
    }
    wake_.notify_one();
    return job;
}

bool PictureDecoder::waitFor(const DecodedPicture& job, std::chrono::steady_clock::time_point deadline) {
    if (job.done.load(std::memory_order_acquire)) return true;
    std::unique_lock<std::mutex> lock(mutex_);
    finished_.wait_until(lock, deadline, [&job] { return job.done.load(std::memory_order_acquire); });
    return job.done.load(std::memory_order_acquire);
}

void PictureDecoder::work() {
    for (;;) {
        DecodedPicturePtr job;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
            if (stop_) return;
            job = std::move(queue_.front());
            queue_.pop_front();
        }
        // Its store let go of it (purged or destroyed): nobody will look at the pixels.
        if (job.use_count() == 1) continue;
        decodeNow(*job);
        {
            // Under the lock, so that a waiter cannot miss the wake-up between its check and its wait.
            std::lock_guard<std::mutex> lock(mutex_);
        }
        finished_.notify_all();
    }
}

}  // namespace display
