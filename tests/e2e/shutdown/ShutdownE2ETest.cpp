// The king executable closed at any moment of its start, against a real king-server on a new
// device: from the splash to the lobby, and while the first lobby's windows are still fading in.
// Every run ends with status 0 (a crash at exit shows as a signal; the sanitizer build aborts).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ServerHarness.h"

extern char** environ;

namespace {

struct KingRun {
    double quitAfter;
    std::filesystem::path folder;
    pid_t pid = -1;
    int status = -1;
};

// A data folder of its own (a new device) and the test's server, through the platform settings.
pid_t startKing(KingRun& run, unsigned short port) {
    std::filesystem::create_directories(run.folder / "data");
    const auto settings = run.folder / "settings.json";
    std::ofstream(settings) << "{\"dataFolder\": \"" << (run.folder / "data").string()
                            << "\", \"gameServerPort\": \"" << port << "\"}";
    const std::string after = std::to_string(run.quitAfter);
    const std::string env = "KING_PLATFORM_SETTINGS=" + settings.string();
    std::vector<std::string> envs = {env};
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind("KING_PLATFORM_SETTINGS=", 0) != 0) envs.emplace_back(*e);
    std::vector<char*> envp;
    for (auto& s : envs) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::vector<std::string> args = {KING_EXE, "--headless", "--quit-after", after};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string log = (run.folder / "king.log").string();
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    if (posix_spawn(&pid, KING_EXE, &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

TEST(Shutdown, TheAppClosedAtAnyMomentOfItsStartExitsCleanly) {
    itest::ServerProcess server;
    const auto base = std::filesystem::temp_directory_path() / ("king-shutdown-" + std::to_string(getpid()));
    // Every half second from the splash to the lobby, and close together where the first lobby's
    // windows (the item shop of a new device) fade in: about 1.7 s to 2.3 s.
    std::vector<double> moments = {0.5, 1.0, 1.5, 1.8, 1.9, 2.0, 2.1, 2.2, 2.5, 3.0, 3.5, 4.0};
    std::vector<KingRun> runs;
    for (double t : moments) runs.push_back({t, base / std::to_string(runs.size())});
    // A few at a time: each is a whole app, and the sanitizer build is slow enough on its own.
    constexpr std::size_t kAtOnce = 4;
    for (std::size_t first = 0; first < runs.size(); first += kAtOnce) {
        const std::size_t last = std::min(runs.size(), first + kAtOnce);
        for (std::size_t i = first; i < last; ++i) runs[i].pid = startKing(runs[i], server.port());
        for (std::size_t i = first; i < last; ++i)
            if (runs[i].pid > 0) waitpid(runs[i].pid, &runs[i].status, 0);
    }
    for (const KingRun& run : runs) {
        std::ifstream in(run.folder / "king.log");
        std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_GT(run.pid, 0) << "could not start " << KING_EXE;
        EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0)
            << "closed after " << run.quitAfter << " s: "
            << (WIFSIGNALED(run.status) ? "signal " + std::to_string(WTERMSIG(run.status))
                                        : "status " + std::to_string(WEXITSTATUS(run.status)))
            << "\n"
            << log.substr(log.size() > 4000 ? log.size() - 4000 : 0);
    }
    std::error_code ec;
    std::filesystem::remove_all(base, ec);
}

}  // namespace
