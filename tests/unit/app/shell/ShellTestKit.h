// Helpers of the shell services' tests: temporary folders, generated pictures and sounds, and a
// small HTTP listener on 127.0.0.1 that records what it is sent.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace shelltest {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    // Writes a file (creating folders) and returns its path.
    std::filesystem::path write(const std::string& relative, const std::string& bytes) const;

private:
    std::filesystem::path path_;
};

// A w x h PNG of one colour, encoded.
std::string pngBytes(int w, int h, std::uint32_t rgba);
// A mono 16-bit WAV of `frames` silent samples at 22050 Hz.
std::string wavBytes(int frames);

struct HttpRequest {
    std::string method, path, contentType, body;
};

class HttpListener {
public:
    // Answers every request with the body served for its path (200), or 404.
    HttpListener();
    ~HttpListener();
    HttpListener(const HttpListener&) = delete;
    HttpListener& operator=(const HttpListener&) = delete;

    std::uint16_t port() const { return port_; }
    std::string url(const std::string& path) const;
    void serve(const std::string& path, std::string body);
    std::vector<HttpRequest> requests() const;

private:
    void run();
    void handle(int fd);

    int listenFd_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    std::map<std::string, std::string> bodies_;
    std::vector<HttpRequest> requests_;
    std::thread thread_;
};

// Polls `poll` until `done` holds; false if a generous deadline passed first. The deadline only
// stops a broken test from hanging: nothing here measures time.
bool pumpUntil(const std::function<bool()>& done, const std::function<void()>& poll);

}  // namespace shelltest

namespace display {
class Window;
}
namespace shelltest {
// One headless window for the whole test program: textures need its renderer.
display::Window& headlessWindow();
}  // namespace shelltest
