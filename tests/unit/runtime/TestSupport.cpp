/*
 * Gives the runtime tests their surroundings: a folder deleted at the end of the test, a sink that
 * records trace lines, and a small HTTP server on the loopback address. Each one sets itself up in
 * its constructor and undoes that in its destructor, so a test only has to keep the object alive.
 * The server uses one accepting thread and one thread per connection, which share routes and
 * recorded requests under a mutex and watch a stop flag.
 */
#include "TestSupport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace testsupport {

TempDir::TempDir() {
    auto base = std::filesystem::temp_directory_path() / "king-runtime-XXXXXX";
    std::string pattern = base.string();
    // mkdtemp replaces the X characters in place, so it needs a writable buffer, and path_ can be
    // set only afterwards.
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    // The overload with an error code keeps a failed delete from throwing out of the destructor.
    std::filesystem::remove_all(path_, ec);
}

void TempDir::write(const std::filesystem::path& relative, const std::string& contents) const {
    auto file = path_ / relative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    out << contents;
}

std::string TempDir::read(const std::filesystem::path& relative) const {
    std::ifstream in(path_ / relative, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TraceCapture::TraceCapture() {
    // The previous sink is kept and put back on destruction, so captures can nest as long as they
    // end in reverse order. The lambda holds this object's address, so the object must stay in
    // place while installed.
    previous_ = runtime::setTraceSink([this](std::string_view line) {
        std::lock_guard lock(mutex_);
        lines_.emplace_back(line);
    });
}

TraceCapture::~TraceCapture() {
    runtime::setTraceSink(std::move(previous_));
}

std::vector<std::string> TraceCapture::lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
}

std::size_t TraceCapture::count(const std::string& fragment) const {
    std::lock_guard lock(mutex_);
    return static_cast<std::size_t>(std::count_if(lines_.begin(), lines_.end(), [&](const std::string& l) {
        return l.find(fragment) != std::string::npos;
    }));
}

HttpTestServer::HttpTestServer() {
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0) throw std::runtime_error("socket failed");
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose a free port, and getsockname below finds out which.
    addr.sin_port = 0;
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(listenFd_, 16) != 0) {
        throw std::runtime_error("bind/listen failed");
    }
    socklen_t len = sizeof addr;
    ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    acceptor_ = std::thread([this] { acceptLoop(); });
}

HttpTestServer::~HttpTestServer() {
    // Order matters: the acceptor is joined first so that no worker can be added while the workers
    // are joined, and the listening socket is closed once no thread polls it.
    stop_ = true;
    acceptor_.join();
    for (auto& w : workers_) w.join();
    ::close(listenFd_);
}

void HttpTestServer::route(const std::string& path, Handler handler) {
    std::lock_guard lock(mutex_);
    routes_[path] = std::move(handler);
}

std::string HttpTestServer::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<HttpRequest> HttpTestServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

void HttpTestServer::acceptLoop() {
    while (!stop_) {
        pollfd p{listenFd_, POLLIN, 0};
        // The 20 ms limit lets the loop look at stop_ again even when no client connects.
        if (::poll(&p, 1, 20) <= 0) continue;
        int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        ++connections_;
        // Only this thread touches workers_ until the destructor joins it.
        workers_.emplace_back([this, fd] { serve(fd); });
    }
}

void HttpTestServer::serve(int fd) {
    std::string data;
    char buf[4096];
    auto readMore = [&]() {
        while (!stop_) {
            pollfd p{fd, POLLIN, 0};
            int r = ::poll(&p, 1, 20);
            if (r == 0) continue;
            if (r < 0) return false;
            ssize_t n = ::read(fd, buf, sizeof buf);
            if (n <= 0) return false;
            data.append(buf, static_cast<std::size_t>(n));
            return true;
        }
        return false;
    };
    std::size_t headerEnd;
    while ((headerEnd = data.find("\r\n\r\n")) == std::string::npos) {
        if (!readMore()) {
            ::close(fd);
            return;
        }
    }
    HttpRequest req;
    std::istringstream head(data.substr(0, headerEnd));
    std::string line;
    std::getline(head, line);
    std::istringstream first(line);
    first >> req.method >> req.path;
    while (std::getline(head, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        auto colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::string name = line.substr(0, colon);
        // Header names are case-insensitive, so they are stored in lower case and the lookup of
        // content-length below works for any spelling.
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return std::tolower(c); });
        std::string value = line.substr(colon + 1);
        value.erase(0, value.find_first_not_of(' '));
        req.headers[name] = value;
    }
    std::size_t length = req.headers.count("content-length") ? std::stoul(req.headers["content-length"]) : 0;
    // The 4 is the length of the marker that ends the headers. With headerEnd at 50 and a length
    // of 10, reading goes on until 64 bytes are in; a peer that closes early leaves a shorter
    // body.
    while (data.size() < headerEnd + 4 + length) {
        if (!readMore()) break;
    }
    req.body = data.substr(headerEnd + 4, length);

    // The handler is copied under the lock but called outside it, so a handler may itself use
    // route or requests, and a slow one does not hold up other connections.
    Handler handler;
    {
        std::lock_guard lock(mutex_);
        requests_.push_back(req);
        auto it = routes_.find(req.path);
        if (it != routes_.end()) handler = it->second;
    }
    HttpResponse res = handler ? handler(req) : HttpResponse{404, "no such page", {}, false};
    if (res.hang) {
        while (!stop_) ::poll(nullptr, 0, 20);
        ::close(fd);
        return;
    }
    std::string out = "HTTP/1.1 " + std::to_string(res.status) +
                      " Test\r\nContent-Length: " + std::to_string(res.body.size()) +
                      "\r\nConnection: close\r\n";
    for (auto& [k, v] : res.headers) out += k + ": " + v + "\r\n";
    out += "\r\n" + res.body;
    const char* p = out.data();
    std::size_t left = out.size();
    while (left > 0) {
        // send may take only part of the data, hence the loop; MSG_NOSIGNAL turns a closed peer
        // into an error return instead of a SIGPIPE, which by default would end the process.
        ssize_t n = ::send(fd, p, left, MSG_NOSIGNAL);
        if (n <= 0) break;
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    ::close(fd);
}

}  // namespace testsupport
