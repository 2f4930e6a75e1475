// Helpers shared by the runtime tests: a temporary folder, captured traces, and a small HTTP
// server on the loopback interface.
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "runtime/Log.h"

namespace testsupport {

class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    void write(const std::filesystem::path& relative, const std::string& contents) const;
    std::string read(const std::filesystem::path& relative) const;

  private:
    std::filesystem::path path_;
};

// Collects trace lines while it lives.
class TraceCapture {
  public:
    TraceCapture();
    ~TraceCapture();
    std::vector<std::string> lines() const;
    std::size_t count(const std::string& fragment) const;

  private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
    runtime::TraceSink previous_;
};

struct HttpRequest {
    std::string method;
    std::string path;
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;
};

struct HttpResponse {
    int status = 200;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
    bool hang = false;  // never answer (until the server stops)
};

// Answers each connection on its own thread; a handler runs on that thread.
class HttpTestServer {
  public:
    using Handler = std::function<HttpResponse(const HttpRequest&)>;

    HttpTestServer();
    ~HttpTestServer();
    HttpTestServer(const HttpTestServer&) = delete;
    HttpTestServer& operator=(const HttpTestServer&) = delete;

    void route(const std::string& path, Handler handler);
    std::string url(const std::string& path) const;
    std::vector<HttpRequest> requests() const;
    // Connections accepted, whether or not they sent a request.
    int connections() const { return connections_; }

  private:
    void acceptLoop();
    void serve(int fd);

    int listenFd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> connections_{0};
    mutable std::mutex mutex_;
    std::map<std::string, Handler> routes_;
    std::vector<HttpRequest> requests_;
    std::vector<std::thread> workers_;
    std::thread acceptor_;
};

}  // namespace testsupport
