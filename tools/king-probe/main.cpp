// king-probe: a command-line game-server client for people and tests. Logs in to a zone, sends the
// commands given on the command line and prints everything the server sends, one typed-JSON line
// per message, on stdout. Diagnostics go to stderr.
#include <chrono>
#include <cstdlib>
#include <deque>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "net/ServerClient.h"
#include "net/TypedJson.h"

#ifndef KING_PROBE_VERSION
// Runs one session with a game server, driven by events. The arguments become options and a queue
// of commands; the handlers are registered, and then the client connects and is polled until the
// time or the reply count runs out or something fails. A successful connection triggers the login,
// a successful login starts sending the queue, and a room join resumes it where a room command was
// waiting. The handlers share the queue and a few flags with the polling loop, and these flags
// decide when it stops and the exit status.
#define KING_PROBE_VERSION "0.0.0"
#endif

namespace {

// The version macro stands between two raw strings and is joined to them by the compiler, so a
// build that sets it must give a string literal.
const char* kUsage = R"(usage: king-probe [options] [HOST:PORT]

Connects to a king-server (default 127.0.0.1:9933), logs in to a zone and sends commands.
Every reply and push is printed on stdout as one JSON line with the value types shown:
  {"kind": "response", "command": "GET_GIFT_REQ", "params": {"money": {"int": 500}}}

Identity (login parameters fbToken, deviceId and clientVer, as the app sends them):
  --guest               log in as a new guest: clientVer alone (the default)
  --device-id ID        log in with a device id the server assigned before
  --token TOKEN         log in with a (test) social-network token
  --client-ver V        clientVer to send (default: )" KING_PROBE_VERSION R"()
  --zone NAME           zone (default King)

Commands, sent in order once logged in:
  --cmd NAME [JSON]     extension request to the zone
  --room-cmd NAME [JSON]
                        extension request to the joined room; waits until a room is joined
  JSON is the parameter object in typed JSON, e.g.
    '{"tier": {"int": 3}}'  or with shorthands  '{"tier": 3, "secs": "86400L"}'
  (see docs/protocol.md, "Typed JSON").

Ending:
  --seconds N           exit after N seconds (default 10)
  --replies N           exit after N replies and pushes (default: no limit)

Output:
  --show-secrets        print fbToken and deviceId values instead of "<redacted>"
  --debug               the client's own traces on stderr (secrets always redacted)
  -h, --help            this text

Exit status: 0 after a login and the time or reply count ran out, 1 when the connection or the
login failed or the connection was lost, 2 for a usage error.
)";

// One queued request. params stays empty when no JSON follows the name, and toRoom makes the
// command wait for a joined room.
struct Command {
    std::string name;
    net::ServerObject params;
    bool toRoom = false;
};

// The initial values are the defaults for options not given. With deviceId and token both empty
// the login is a guest login. main takes commands off the front of the queue as it sends them.
struct Options {
    std::string host = "127.0.0.1";
    std::uint16_t port = 9933;
    std::string zone = "King";
    std::string deviceId;
    std::string token;
    std::string clientVer = KING_PROBE_VERSION;
    std::deque<Command> commands;
    double seconds = 10;
    // A negative value means no limit; parsing accepts nothing below 1.
    long replies = -1;
    bool showSecrets = false;
    bool debug = false;
};

// Ends the process, and parseArgs relies on that: it has no error path of its own and goes on
// after a check as if the value were good.
[[noreturn]] void usageError(const std::string& why) {
    std::cerr << "king-probe: " << why << "\n(king-probe --help says how)\n";
    std::exit(2);
}

// The whole text must be a number from 1 to 65535, so "9933x", "0" and "65536" are refused. out is
// written only on success.
bool parsePort(const std::string& s, std::uint16_t& out) {
    char* end = nullptr;
    long v = std::strtol(s.c_str(), &end, 10);
    if (s.empty() || *end != '\0' || v < 1 || v > 65535) return false;
    out = static_cast<std::uint16_t>(v);
    return true;
}

// Reads from left to right. A repeated option replaces the earlier value, while commands add up in
// the order given.
Options parseArgs(int argc, char** argv) {
    Options o;
    std::vector<std::string> args(argv + 1, argv + argc);
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next argument as the option's value and moves i past it, so the loop does not
        // read it again as an option.
        auto value = [&](const char* what) -> const std::string& {
            if (i + 1 >= args.size()) usageError(a + " needs " + what);
            return args[++i];
        };
        if (a == "-h" || a == "--help") {
            std::cout << kUsage;
            std::exit(0);
        } else if (a == "--guest") {
            // Clears an identity given earlier on the line; a --token or --device-id that comes
            // later still takes effect.
            o.deviceId.clear();
            o.token.clear();
        } else if (a == "--device-id") {
            o.deviceId = value("an id");
        } else if (a == "--token") {
            o.token = value("a token");
        } else if (a == "--client-ver") {
            o.clientVer = value("a version");
        } else if (a == "--zone") {
            o.zone = value("a zone name");
        } else if (a == "--cmd" || a == "--room-cmd") {
            Command c;
            c.toRoom = a == "--room-cmd";
            c.name = value("a command name");
            // The JSON is optional and is recognised by its opening brace. Anything else is left
            // for the next turn of the loop, so "--cmd A --cmd B" gives two commands without
            // parameters.
            if (i + 1 < args.size() && !args[i + 1].empty() && args[i + 1][0] == '{') {
                std::string error;
                auto params = net::parseTypedJson(args[++i], &error);
                if (!params) usageError("parameters of " + c.name + ": " + error);
                c.params = *params;
            }
            o.commands.push_back(std::move(c));
        } else if (a == "--seconds") {
            char* end = nullptr;
            const std::string& v = value("a number");
            o.seconds = std::strtod(v.c_str(), &end);
            // Written as !(x > 0) so that "nan" is refused along with zero and negative numbers.
            // An empty value parses as 0 and is refused too.
            if (*end != '\0' || !(o.seconds > 0) || o.seconds > 86400)
                usageError("--seconds needs a number in (0, 86400]");
        } else if (a == "--replies") {
            char* end = nullptr;
            const std::string& v = value("a count");
            o.replies = std::strtol(v.c_str(), &end, 10);
            if (*end != '\0' || o.replies < 1) usageError("--replies needs a positive count");
        } else if (a == "--show-secrets") {
            o.showSecrets = true;
        } else if (a == "--debug") {
            o.debug = true;
        } else if (!a.empty() && a[0] != '-') {
            // Splits at the last colon. "localhost" keeps the default port, "localhost:9000" sets
            // both, and ":9000" is refused below for its empty host.
            auto colon = a.rfind(':');
            if (colon == std::string::npos) {
                o.host = a;
            } else {
                o.host = a.substr(0, colon);
                if (!parsePort(a.substr(colon + 1), o.port)) usageError("bad port in " + a);
            }
            if (o.host.empty()) usageError("empty host in " + a);
        } else {
            usageError("unknown option " + a);
        }
    }
    return o;
}

}  // namespace

int main(int argc, char** argv) {
    Options opt = parseArgs(argc, argv);

    net::ServerClient client(opt.debug);
    // Log lines go to stderr so that stdout carries message lines alone and can be read by another
    // program.
    client.setLogSink([](std::string_view line) { std::cerr << "[net] " << line << '\n'; });

    // The handlers below capture these by reference, and the polling loop and the exit status
    // depend on them.
    bool loggedIn = false;
    bool failed = false;
    long replies = 0;

    // The message is taken by value, so redacting it changes just the printed copy. std::endl
    // flushes after each line, which lets a reader on a pipe see a message as soon as it is
    // printed.
    auto print = [&](net::Message m) {
        if (!opt.showSecrets) m.params = net::ServerClient::redacted(m.params);
        std::cout << net::toTypedJson(m) << std::endl;
    };
    // Sends from the front and stops at a room command while no room is joined, which also holds
    // back the commands behind it and so keeps their order. With "--cmd A --room-cmd B --cmd C"
    // and no room yet, A goes out after the login, and B and C follow once a room is joined.
    auto sendReady = [&] {
        while (!opt.commands.empty()) {
            Command& c = opt.commands.front();
            std::shared_ptr<const net::GameRoom> room;
            if (c.toRoom) {
                room = client.lastJoinedRoom();
                if (!room) return;  // waits for a room join
            }
            client.send(net::ExtensionRequest{c.name, c.params, room});
            // c refers to the front element, so it may be removed only after the request has been
            // built from it.
            opt.commands.pop_front();
        }
    };

    client.on(net::ServerEvent::CONNECTION, [&](di::Event& e) {
        auto& ev = dynamic_cast<net::ConnectionEvent&>(e);
        if (!ev.success) {
            std::cerr << "king-probe: cannot connect to " << opt.host << ":" << opt.port << ": "
                      << ev.errorMessage << '\n';
            failed = true;
            return;
        }
        net::ServerObject params;
        // An empty token or device id is left out instead of being sent as an empty string, so a
        // guest login carries clientVer alone.
        if (!opt.token.empty()) params.putUtfString("fbToken", opt.token);
        if (!opt.deviceId.empty()) params.putUtfString("deviceId", opt.deviceId);
        params.putUtfString("clientVer", opt.clientVer);
        client.login("", "", opt.zone, params);
    });
    client.on(net::ServerEvent::CONNECTION_LOST, [&](di::Event& e) {
        auto& ev = dynamic_cast<net::ConnectionLostEvent&>(e);
        std::cerr << "king-probe: connection lost (" << ev.reason << ")\n";
        // Counts as a failure even after a good login, so the exit status becomes 1.
        failed = true;
    });
    client.on(net::ServerEvent::LOGIN, [&](di::Event& e) {
        auto& ev = dynamic_cast<net::LoginEvent&>(e);
        loggedIn = true;
        net::ServerObject p;
        p.putObject("user", net::toObject(ev.user)).putObject("data", ev.data);
        print(net::Message{net::MessageKind::LoginOk, ev.zone, std::nullopt, p});
        // Sends what can go now. Commands are held until this point because they need a logged-in
        // session.
        sendReady();
    });
    client.on(net::ServerEvent::LOGIN_ERROR, [&](di::Event& e) {
        auto& ev = dynamic_cast<net::LoginErrorEvent&>(e);
        net::ServerObject p;
        p.putUtfString("message", ev.errorMessage).putInt("code", ev.errorCode);
        // A refused login is printed on stdout like other server messages, and then ends the run
        // with status 1.
        print(net::Message{net::MessageKind::LoginError, opt.zone, std::nullopt, p});
        failed = true;
    });
    client.on(net::ServerEvent::EXTENSION_RESPONSE, [&](di::Event& e) {
        auto& ev = dynamic_cast<net::ExtensionResponseEvent&>(e);
        print(net::Message{net::MessageKind::Response, ev.cmd, ev.roomId, ev.params});
        // Only extension responses count towards --replies. Login, room, chat and buddy messages
        // are printed without being counted.
        ++replies;
    });
    client.on(net::ServerEvent::ROOM_JOIN, [&](di::Event& e) {
        auto& ev = dynamic_cast<net::RoomJoinEvent&>(e);
        print(net::Message{net::MessageKind::RoomJoined,
                           {},
                           ev.room->id,
                           net::ServerObject().putObject("room", net::toObject(*ev.room))});
        // Takes up the queue again, as a room command may have been waiting at its front.
        sendReady();
    });
    client.on(net::ServerEvent::PUBLIC_MESSAGE, [&](di::Event& e) {
        auto& ev = dynamic_cast<net::PublicMessageEvent&>(e);
        net::ServerObject p;
        p.putObject("sender", net::toObject(ev.sender))
            .putUtfString("message", ev.message)
            .putObject("params", ev.params);
        print(net::Message{
            net::MessageKind::PublicMessage, {}, ev.room ? std::optional(ev.room->id) : std::nullopt, p});
    });
    client.on(net::ServerEvent::ADMIN_MESSAGE, [&](di::Event& e) {
        auto& ev = dynamic_cast<net::AdminMessageEvent&>(e);
        print(net::Message{net::MessageKind::AdminMessage,
                           {},
                           std::nullopt,
                           net::ServerObject().putUtfString("message", ev.message)});
    });
    client.on(net::ServerEvent::BUDDY_LIST_INIT, [&](di::Event& e) {
        auto& ev = dynamic_cast<net::BuddyListEvent&>(e);
        net::ServerArray list;
        for (const auto& b : ev.buddies) list.addObject(net::toObject(b));
        print(net::Message{net::MessageKind::BuddyListInit,
                           {},
                           std::nullopt,
                           net::ServerObject().putArray("buddies", list)});
    });
    // Serves both buddy events and picks the message kind from the event type. isItMe is printed
    // for online-state changes only.
    auto onBuddy = [&](di::Event& e) {
        auto& ev = dynamic_cast<net::BuddyEvent&>(e);
        bool added = ev.type == net::ServerEvent::BUDDY_ADD;
        net::ServerObject p;
        p.putObject("buddy", net::toObject(ev.buddy));
        if (!added) p.putBool("isItMe", ev.isItMe);
        print(net::Message{
            added ? net::MessageKind::BuddyAdded : net::MessageKind::BuddyOnlineState, {}, std::nullopt, p});
    };
    client.on(net::ServerEvent::BUDDY_ADD, onBuddy);
    client.on(net::ServerEvent::BUDDY_ONLINE_STATE_UPDATE, onBuddy);

    // Comes after the handlers are registered, so that no event can arrive without one.
    client.connect(opt.host, opt.port);
    // The time starts here, so connecting and logging in use up part of --seconds. The steady
    // clock is not affected by changes to the system time.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(opt.seconds);
    while (!failed && std::chrono::steady_clock::now() < deadline &&
           (opt.replies < 0 || replies < opt.replies)) {
        // Sleeps only when poll returns 0, so a burst of messages is handled without pauses and an
        // idle wait does not keep the processor busy.
        if (client.poll() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // sendReady empties the queue unless a room command blocks it, so after a login anything left
    // means that no room was there for the front command.
    if (!opt.commands.empty() && loggedIn) {
        std::cerr << "king-probe: " << opt.commands.size()
                  << " room command(s) not sent: no room was joined\n";
    }
    // Running out of time before the login has succeeded also gives 1, even when no error was
    // reported.
    const int status = failed || !loggedIn ? 1 : 0;
    // The handlers refer to local variables of main. They are removed first so that an event
    // raised while disconnecting does not reach them.
    client.removeEventListeners();
    client.disconnect();
    return status;
}
