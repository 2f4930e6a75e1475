// king-server: the local game server for the zone "King".
#include <malloc.h>

#include <asio.hpp>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "server/Graph.h"
#include "server/HttpFront.h"
#include "server/Mail.h"
#include "server/Network.h"
#include "server/Storage.h"
#include "server/Tunnel.h"
#include "server/Zone.h"
#ifdef KING_SERVER_HAS_KING_ROOMS
#include "server/king/Simulate.h"
#endif

namespace {

void usage() {
    std::cout << "usage: king-server [--settings FILE] [--port N] [--http-port N] [--https-port N] [--db "
                 "FILE] [--seed N]\n"
                 "  --settings FILE  JSON settings (docs/server.md); every value has a default\n"
                 "  --port N         socket port (0: any free port; the first output line names it)\n"
                 "  --http-port N    HTTP port for error reports and analytics (0: any free port)\n"
                 "  --https-port N   HTTPS port of the same front (0: any free port)\n"
                 "  --db FILE        SQLite database file\n"
                 "  --seed N         fixed seed for the random source (tests only)\n"
                 "  --simulate N     play N matches with four server bots, print matches per second, exit\n"
                 "  --admin-message JSON  an administrators' message every account gets once, as one\n"
                 "                   element of the settings' adminMessages (may be given again)\n";
}

// Accepts a whole decimal number within min and max, and leaves out untouched on failure so the
// caller's default survives. "80x" fails because end stops at the x, and an empty text fails
// because end never moves. A port too long for a long comes back from strtol as the largest long
// and fails the range check.
bool number(const char* text, long min, long max, long& out) {
    char* end = nullptr;
    long v = std::strtol(text, &end, 10);
    if (!end || *end != '\0' || end == text || v < min || v > max) return false;
    out = v;
    return true;
}

// The HTTPS side of the front, with the settings' certificate or else the one the build made for
// localhost. Without a certificate, or when the default port is taken (another local server), the
// server runs without it; a port asked for on the command line must be had.
unsigned short listenHttps(server::HttpFront& http, const server::Settings& settings, bool portAskedFor) {
    // Returns the bound port, or 0 when HTTPS is off. main relies on that 0 to leave HTTPS out of
    // its first output line.
    std::string cert = settings.httpsCertFile, key = settings.httpsKeyFile;
#ifdef KING_SERVER_TLS_DIR
    // The build's pair steps in when neither file is set. If just one is set it is not completed
    // from the build's, since a certificate and a key from different pairs do not match; the check
    // below then turns HTTPS off.
    if (cert.empty() && key.empty()) {
        cert = std::string(KING_SERVER_TLS_DIR) + "/server.pem";
        key = std::string(KING_SERVER_TLS_DIR) + "/server.key";
    }
#endif
    if (cert.empty() || key.empty()) {
        std::cerr << "king-server: https off: no httpsCertFile and httpsKeyFile\n";
        return 0;
    }
    try {
        return http.listenTls(settings.listenAddress, static_cast<unsigned short>(settings.httpsPort), cert,
                              key);
    } catch (const std::system_error& e) {
        // std::system_error derives from std::runtime_error, so this handler has to stay first or
        // a taken port would never reach it. The rethrow ends in main's catch, which prints the
        // reason and exits with 1.
        if (portAskedFor) throw;
        std::cerr << "king-server: https off: port " << settings.httpsPort << ": " << e.what() << "\n";
    } catch (const std::runtime_error& e) {
        std::cerr << "king-server: " << e.what() << "; https off\n";
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // A peer's large frame takes a buffer of up to the frame limit for a moment. Mapped on its own,
    // such a buffer goes back to the system when it is freed; a fixed threshold keeps the allocator
    // from raising it after the first free and keeping those buffers in its heap.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    std::string settingsPath, dbPath;
    // -1 marks an option that was not given. 0 cannot serve for that, because it is a valid port
    // request and a valid seed.
    long port = -1, httpPort = -1, httpsPort = -1, seed = -1, simulate = -1;
    std::vector<server::AdminMessageSettings> adminMessages;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Takes the next argument and moves i past it, so the loop does not read it again as an
        // option. At the end of the list it gives nullptr, the condition fails and the option is
        // reported as a bad argument.
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        const char* v = nullptr;
        if (arg == "--help" || arg == "-h") {
            usage();
            return 0;
        } else if (arg == "--settings" && (v = value())) {
            settingsPath = v;
        } else if (arg == "--db" && (v = value())) {
            dbPath = v;
        } else if (arg == "--port" && (v = value()) && number(v, 0, 65535, port)) {
        } else if (arg == "--http-port" && (v = value()) && number(v, 0, 65535, httpPort)) {
        } else if (arg == "--https-port" && (v = value()) && number(v, 0, 65535, httpsPort)) {
        } else if (arg == "--seed" && (v = value()) && number(v, 0, 0x7fffffffL, seed)) {
        } else if (arg == "--simulate" && (v = value()) && number(v, 1, 1000000, simulate)) {
        } else if (arg == "--admin-message" && (v = value())) {
            std::string error;
            // The text is parsed at once, so a malformed message stops the start with exit code 2
            // before any database or port is opened.
            auto m = server::adminMessageFromJson(v, error);
            if (!m) {
                std::cerr << "king-server: --admin-message: " << error << "\n";
                return 2;
            }
            adminMessages.push_back(std::move(*m));
        } else {
            std::cerr << "king-server: bad argument '" << arg << "'\n";
            usage();
            return 2;
        }
    }

    if (simulate > 0) {
#ifdef KING_SERVER_HAS_KING_ROOMS
        // Without --seed the simulation uses seed 1, so repeated runs start from the same seed;
        // the server proper uses an unseeded Random instead. This path returns before the settings
        // are read or the database is opened.
        auto r = server::king::simulateMatches(static_cast<int>(simulate), seed >= 0 ? seed : 1);
        double perSecond = r.wallSeconds > 0 ? r.matches / r.wallSeconds : 0;
        std::cout << r.matches << " matches (" << r.games << " games, " << r.tricks << " tricks) in "
                  << r.wallSeconds << " s: " << perSecond << " matches/s; refused bot moves "
                  << r.rejectedMoves << ", matches not summing to zero " << r.nonZeroSumMatches << std::endl;
        // The exit code makes the run usable as a check: a single refused bot move, or a single
        // match whose scores do not sum to zero, gives 1.
        return r.rejectedMoves == 0 && r.nonZeroSumMatches == 0 ? 0 : 1;
#else
        std::cerr << "king-server: built without King rooms; nothing to simulate\n";
        return 2;
#endif
    }

    try {
        // The command line is applied after the file or the defaults, so it wins over both. It has
        // to be merged before the objects below are built, since they take their values from
        // settings.
        server::Settings settings =
            settingsPath.empty() ? server::Settings::defaults() : server::Settings::fromFile(settingsPath);
        if (port >= 0) settings.port = static_cast<int>(port);
        if (httpPort >= 0) settings.httpPort = static_cast<int>(httpPort);
        if (httpsPort >= 0) settings.httpsPort = static_cast<int>(httpsPort);
        if (!dbPath.empty()) settings.databasePath = dbPath;
        // Messages from the command line are added behind those of the settings and do not replace
        // them.
        settings.adminMessages.insert(settings.adminMessages.end(), adminMessages.begin(),
                                      adminMessages.end());

        // The objects from here on are handed to one another, so the order of declaration matters:
        // locals are destroyed in reverse, and storage, random and io therefore outlive the zone
        // and the network that are given them.
        server::Storage storage(settings.databasePath);
        storage.setErrorReportLimit(settings.errorReportsMaxBytes);
        storage.setAnalyticsEventLimit(static_cast<std::size_t>(settings.analyticsMaxEvents));
        storage.setAnalyticsByteLimit(settings.analyticsMaxBytes);
        server::Random random =
            seed >= 0 ? server::Random(static_cast<std::uint64_t>(seed)) : server::Random();
        // The hint of 1 tells asio that a single thread runs this context. Calling io.run() from a
        // second thread would break that promise.
        asio::io_context io(1);
        server::Network network(io, settings);
        server::Zone zone(settings, storage, server::systemClock(), random, network);
#ifdef KING_SERVER_HAS_KING_ROOMS
        zone.setRoomFactory(server::king::roomFactory());
#endif
        // The zone is attached, with its room factory already set, before the port opens, so no
        // connection can arrive while the network has no zone to pass it to.
        network.attach(zone);
        unsigned short bound =
            network.listen(settings.listenAddress, static_cast<unsigned short>(settings.port));
        std::unique_ptr<server::Graph> graph;  // outlives the front that routes to it
        std::unique_ptr<server::HttpFront> http;
        server::Tunnel tunnel(io, network, settings);
        unsigned short httpBound = 0, httpsBound = 0;
        if (settings.httpEnabled) {
            http = std::make_unique<server::HttpFront>(io, storage, server::systemClock());
            http->setLimits(server::HttpLimits::from(settings));
            http->route(server::Tunnel::kPrefix,
                        [&tunnel](const server::HttpRequest& r) { return tunnel.handle(r); });
            graph = std::make_unique<server::Graph>(settings, storage, server::systemClock());
            graph->attach(*http);
            // A share counts for the share deed once the network has it, never on the app's word.
            graph->onShareStored = [&zone](const std::string& fbId) { zone.deeds().shareStored(fbId); };
            tunnel.start();
            http->setAnalyticsAppKey(settings.analyticsAppKey);
            // Routes, limits and the app key are set up before this call opens the port. The
            // result is the port really bound, which differs from the setting when that is 0.
            httpBound = http->listen(settings.listenAddress, static_cast<unsigned short>(settings.httpPort));
            if (settings.httpsEnabled) httpsBound = listenHttps(*http, settings, httpsPort >= 0);
            // The graph's own address, for the test identities' pictures, once its port is known.
            if (settings.graphBaseUrl.empty())
                settings.graphBaseUrl =
                    "http://" + settings.listenAddress + ":" + std::to_string(httpBound) + "/graph";
        }
        // bound is the real port, so a script that asked for port 0 can read it from this line.
        // The std::endl below flushes, so a reader at the other end of a pipe gets the line at
        // once.
        std::cout << "king-server listening on " << settings.listenAddress << ":" << bound;
        if (http) std::cout << " (http " << httpBound << ")";
        if (httpsBound) std::cout << " (https " << httpsBound << ")";
        std::cout << std::endl;
        network.startTicking();

        asio::signal_set signals(io, SIGINT, SIGTERM);
        // The handler runs inside io.run() on this same thread, as an ordinary callback, so it may
        // call into the network and the front without locks. The parts are stopped before
        // io.stop(), which makes run() return and lets main end with 0.
        signals.async_wait([&](const asio::error_code&, int) {
            std::cerr << "king-server: stopping\n";
            network.stop();
            tunnel.stop();
            if (http) http->stop();
            io.stop();
        });
        io.run();
    } catch (const std::exception& e) {
        std::cerr << "king-server: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
