// The round trip of one zone request and its reply from the app's ServerClient to a king-server
// core running in this process (its own thread), over the socket and over the HTTP tunnel; and
// the server's cost of one tunnel exchange without the HTTP around it.
#include <benchmark/benchmark.h>

#include <thread>

#include "net/ServerClient.h"
#include "net/ServerEvents.h"
#include "server/HttpFront.h"
#include "server/Network.h"
#include "server/Tunnel.h"
#include "server/Zone.h"

namespace {

// The server's fronts and zone on a thread of their own, on ports the system chose.
struct Server {
    Server() {
        network.attach(zone);
        port = network.listen("127.0.0.1", 0);
        http.route(server::Tunnel::kPrefix,
                   [this](const server::HttpRequest& r) { return tunnel.handle(r); });
        httpPort = http.listen("127.0.0.1", 0);
        tunnel.start();
        thread = std::thread([this] { io.run(); });
    }
    ~Server() {
        asio::post(io, [this] {
            network.stop();
            tunnel.stop();
            http.stop();
            io.stop();
        });
        thread.join();
    }
    server::Settings settings = server::Settings::defaults();
    server::Storage storage{":memory:"};
    server::Random random{1};
    asio::io_context io{1};
    server::Network network{io, settings};
    server::Zone zone{settings, storage, server::systemClock(), random, network};
    server::Tunnel tunnel{io, network, settings};
    server::HttpFront http{io, storage, server::systemClock()};
    unsigned short port = 0, httpPort = 0;
    std::thread thread;
};

void roundTrip(benchmark::State& state, bool viaTunnel) {
    Server s;
    net::ServerClient client;
    net::ServerClientConfig config;
    config.port = viaTunnel ? 1 : s.port;  // nothing listens on port 1 here
    config.httpPort = s.httpPort;
    config.useTunnel = viaTunnel;
    client.setConfig(config);
    bool loggedIn = false;
    int replies = 0;
    client.on(net::ServerEvent::LOGIN, [&](di::Event&) { loggedIn = true; });
    client.on(net::ServerEvent::EXTENSION_RESPONSE, [&](di::Event&) { ++replies; });
    client.connect();
    while (!client.isConnected() && (client.isConnecting() || !client.tunnelled())) client.poll();
    if (!client.isConnected()) {
        state.SkipWithError("not connected");
        return;
    }
    client.login("", "", "King");
    while (!loggedIn) client.poll();
    for (auto _ : state) {
        const int before = replies;
        client.send({"LOAD_TOURNAMENT_INFO", {}, nullptr});
        while (replies == before) client.poll();
    }
    state.SetLabel(viaTunnel ? "tunnel" : "socket");
}

void BM_RoundTripSocket(benchmark::State& state) {
    roundTrip(state, false);
}
void BM_RoundTripTunnel(benchmark::State& state) {
    roundTrip(state, true);
}
BENCHMARK(BM_RoundTripSocket)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RoundTripTunnel)->Unit(benchmark::kMicrosecond);

// One exchange carrying a request, answered with its reply, inside the server.
void BM_TunnelExchange(benchmark::State& state) {
    server::Settings settings = server::Settings::defaults();
    server::Storage storage(":memory:");
    server::Random random(1);
    asio::io_context io;
    server::Network network(io, settings);
    server::Zone zone(settings, storage, server::systemClock(), random, network);
    network.attach(zone);
    server::Tunnel tunnel(io, network, settings);
    const std::string token = tunnel.handle({"POST", "/tunnel/open", ""}).second;
    auto frame = [](const net::Message& m) {
        auto b = net::encodeFrame(m);
        return std::string(b.begin(), b.end());
    };
    net::Message login{net::MessageKind::Login, "King", std::nullopt, {}};
    login.params.putObject("params", {});
    tunnel.handle({"POST", "/tunnel/exchange", token + frame(login)});
    const std::string request =
        token + frame(net::Message{net::MessageKind::ZoneRequest, "LOAD_TOURNAMENT_INFO", std::nullopt, {}});
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto answer = tunnel.handle({"POST", "/tunnel/exchange", request});
        bytes += answer.second.size();
        benchmark::DoNotOptimize(answer);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_TunnelExchange)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
