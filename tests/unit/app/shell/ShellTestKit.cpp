/*
 * Implements the tools the shell tests share: temporary folders, generated PNG and WAV bytes, a
 * small HTTP server, a wait loop and one hidden window. The server answers on its own thread, one
 * connection at a time; the mutex guards the served bodies and the recorded requests, which the
 * test thread uses as well. Media is generated in memory, so the tests need no binary files beside
 * them.
 */
#include "ShellTestKit.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace shelltest {

// The process id keeps parallel test programs apart and the counter separates folders within one
// program. Process ids are reused, so leftovers under the same name are removed first.
TempDir::TempDir() {
    static std::atomic<int> counter{0};
    path_ = std::filesystem::temp_directory_path() /
            ("king-shelltest-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
}

// Uses the overload with an error code, because an exception leaving a destructor would end the
// program.
TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::filesystem::path TempDir::write(const std::string& relative, const std::string& bytes) const {
    const auto p = path_ / relative;
    std::filesystem::create_directories(p.parent_path());
    // The temporary stream is closed at the end of the statement, so the bytes are in the file
    // before the path is returned.
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
}

// The colour has red in the top byte and alpha in the lowest: 0xFF0000FF is opaque red. The
// encoded picture has to fit in the 1 MiB buffer.
std::string pngBytes(int w, int h, std::uint32_t rgba) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    if (!s) throw std::runtime_error(SDL_GetError());
    SDL_FillRect(s, nullptr,
                 SDL_MapRGBA(s->format, rgba >> 24, (rgba >> 16) & 0xFF, (rgba >> 8) & 0xFF, rgba & 0xFF));
    std::vector<char> buf(1 << 20);
    SDL_RWops* rw = SDL_RWFromMem(buf.data(), static_cast<int>(buf.size()));
    // The 0 keeps the stream open after saving, since its position is then the length of the PNG.
    IMG_SavePNG_RW(s, rw, 0);
    const auto size = SDL_RWtell(rw);
    SDL_RWclose(rw);
    SDL_FreeSurface(s);
    return std::string(buf.data(), static_cast<std::size_t>(size));
}

namespace {
// Appends the lowest byte first, as WAV requires on every machine: 22050 is 0x5622 and becomes 22
// 56 00 00.
void put32(std::string& s, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}
void put16(std::string& s, std::uint16_t v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>(v >> 8);
}
}  // namespace

// A frame is one 16-bit sample, so 2 bytes. The RIFF size counts what follows its own field: 4 for
// WAVE, 24 for the format chunk and 8 for the data header make 36, plus the samples. For 220500
// frames, or ten seconds, that is 441000 data bytes and a RIFF size of 441036.
std::string wavBytes(int frames) {
    const std::uint32_t data = static_cast<std::uint32_t>(frames) * 2;
    std::string s = "RIFF";
    put32(s, 36 + data);
    s += "WAVEfmt ";
    put32(s, 16);
    put16(s, 1);
    put16(s, 1);
    put32(s, 22050);
    put32(s, 22050 * 2);
    put16(s, 2);
    put16(s, 16);
    s += "data";
    put32(s, data);
    s.append(data, '\0');
    return s;
}

// Binds to port 0 so that the system picks a free one, and asks for the number afterwards. The
// thread starts last, when the socket and port are already set.
HttpListener::HttpListener() {
    listenFd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    if (listenFd_ < 0) throw std::runtime_error("socket");
    int one = 1;
    ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(listenFd_, 16) != 0)
        throw std::runtime_error("bind/listen");
    socklen_t len = sizeof addr;
    ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { run(); });
}

// The flag is set before the shutdown, so a woken thread sees it and leaves; the poll timeout in
// run covers the case where nothing wakes it. Closing waits for the join, because the thread may
// still be using the descriptor.
HttpListener::~HttpListener() {
    stop_ = true;
    ::shutdown(listenFd_, SHUT_RDWR);
    thread_.join();
    ::close(listenFd_);
}

std::string HttpListener::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void HttpListener::serve(const std::string& path, std::string body) {
    std::lock_guard lock(mutex_);
    bodies_[path] = std::move(body);
}

// Returns a copy made under the lock, so a test can look through it while more requests arrive.
std::vector<HttpRequest> HttpListener::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

void HttpListener::run() {
    while (!stop_) {
        pollfd p{listenFd_, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) continue;
        int fd = ::accept(listenFd_, nullptr, nullptr);
        if (fd < 0) continue;
        handle(fd);
        ::close(fd);
    }
}

// Reads one request, records it and sends one reply. A client that stays silent for 5 seconds or
// closes early is dropped unrecorded.
void HttpListener::handle(int fd) {
    std::string in;
    char buf[4096];
    std::size_t headerEnd = std::string::npos;
    std::size_t contentLength = 0;
    while (true) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 5000) <= 0) return;
        ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) return;
        in.append(buf, static_cast<std::size_t>(n));
        if (headerEnd == std::string::npos) {
            // Searches everything received so far, since the blank line may be split between two
            // reads.
            headerEnd = in.find("\r\n\r\n");
            if (headerEnd == std::string::npos) continue;
            std::string lower = in.substr(0, headerEnd);
            for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            auto cl = lower.find("content-length:");
            if (cl != std::string::npos) contentLength = std::stoul(lower.substr(cl + 15));
        }
        // With a header of 100 bytes and a Content-Length of 20, reading ends at 124 bytes; the 4
        // are the blank line.
        if (in.size() >= headerEnd + 4 + contentLength) break;
    }
    HttpRequest req;
    const std::string head = in.substr(0, headerEnd);
    // For "GET /a HTTP/1.1" the spaces are at 3 and 6, which gives the method GET and the path /a.
    const auto sp1 = head.find(' '), sp2 = head.find(' ', sp1 + 1);
    req.method = head.substr(0, sp1);
    req.path = head.substr(sp1 + 1, sp2 - sp1 - 1);
    std::string lower = head;
    for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Lowering the case keeps the length, so a position found in the lowered copy is valid in the
    // original, from which the value is taken with its case intact.
    if (auto ct = lower.find("\r\ncontent-type:"); ct != std::string::npos) {
        auto end = head.find("\r\n", ct + 2);
        req.contentType = head.substr(ct + 15, end - ct - 15);
        while (!req.contentType.empty() && req.contentType.front() == ' ') req.contentType.erase(0, 1);
    }
    req.body = in.substr(headerEnd + 4, contentLength);
    std::string body;
    bool found = false;
    {
        std::lock_guard lock(mutex_);
        // Recorded before the reply goes out, so a client that has its answer will find its
        // request in the list.
        requests_.push_back(req);
        auto it = bodies_.find(req.path);
        if (it != bodies_.end()) {
            body = it->second;
            found = true;
        }
    }
    std::string out = std::string("HTTP/1.1 ") + (found ? "200 OK" : "404 Not Found") +
                      "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" +
                      body;
    std::size_t sent = 0;
    while (sent < out.size()) {
        // send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a closed
        // connection into an error return instead of a signal that would end the test program.
        ssize_t n = ::send(fd, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return;
        sent += static_cast<std::size_t>(n);
    }
}

bool pumpUntil(const std::function<bool()>& done, const std::function<void()>& poll) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The condition is tested first, so one that already holds returns true without a single call
    // of poll.
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

}  // namespace shelltest

#include "display/Window.h"

namespace shelltest {
display::Window& headlessWindow() {
    static display::Window* window = [] {
        display::WindowOptions o;
        o.width = 320;
        o.height = 240;
        o.headless = true;
        o.vsync = false;
        return new display::Window(o);  // kept to the end of the program, like the app's
    }();
    return *window;
}
}  // namespace shelltest
