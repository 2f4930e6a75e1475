/*
 * Starts the server executable as a child process and reads its first output line through a pipe
 * to learn the port it listens on. The constructor returns only once that line has been parsed, so
 * a constructed object has a usable port. Stderr goes to a file in the same folder, which log()
 * reads back, also for the constructor's own failure message.
 */
#include "KingServer.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <vector>

#ifndef KING_SERVER_EXE
#error "KING_SERVER_EXE must name the king-server executable"
#endif

namespace apptest {

KingServer::KingServer(const std::filesystem::path& folder, const std::string& settingsJson,
                       const std::vector<std::string>& extraArgs)
    : folder_(folder) {
    int out[2];
    if (::pipe(out) != 0) throw std::runtime_error("pipe failed");
    std::vector<std::string> args = {KING_SERVER_EXE, "--port",           "0", "--http-port", "0",
                                     "--db",          database().string()};
    if (!settingsJson.empty()) {
        const auto settingsPath = folder_ / "settings.json";
        // The temporary stream closes at the end of this statement, so the settings are on disk
        // before the child starts.
        std::ofstream(settingsPath) << settingsJson;
        args.push_back("--settings");
        args.push_back(settingsPath.string());
    }
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    const std::string errPath = (folder_ / "server.log").string();
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        ::dup2(out[1], 1);
        ::close(out[0]);
        ::close(out[1]);
        if (FILE* err = std::fopen(errPath.c_str(), "w")) ::dup2(fileno(err), 2);
        // The pointers refer into args, which must stay unchanged until execv; execv needs the
        // closing null.
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    // The first line names the port the server chose.
    std::string line;
    // Reading stops at the newline or at end of file. A child that dies early ends the loop only
    // because the parent has closed its own write end.
    char c;
    while (::read(out[0], &c, 1) == 1 && c != '\n') line.push_back(c);
    ::close(out[0]);
    std::smatch m;
    // A throwing constructor never runs the destructor, so the child is killed and reaped here.
    if (!std::regex_search(line, m, std::regex(R"(listening on 127\.0\.0\.1:(\d+))"))) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
        throw std::runtime_error("king-server did not start: '" + line + "' " + log());
    }
    port_ = static_cast<std::uint16_t>(std::stoi(m[1]));
    if (std::regex_search(line, m, std::regex(R"(\(http (\d+)\))")))
        httpPort_ = static_cast<std::uint16_t>(std::stoi(m[1]));
}

KingServer::~KingServer() {
    // kill() with -1 would signal every process the user may signal.
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
}

std::string KingServer::log() const {
    std::ifstream in(folder_ / "server.log");
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace apptest
