/*
 * Drives the HTTP tunnel in process: requests go straight to Tunnel::handle, with a real Network
 * and Zone behind it and no sockets. "open" answers with a token, and an "exchange" body is that
 * token followed by raw frame bytes, answered with the frames queued for the session. Work posted
 * to the io_context runs when a test polls it, so the zone may learn of a closed session only
 * after a poll. Tests that push from the server side address session 1, the first one opened.
 */
#include <gtest/gtest.h>

#include <functional>

#include "net/Codec.h"
#include "server/Network.h"
#include "server/Tunnel.h"
#include "server/Zone.h"

namespace {

using namespace server;
using net::MessageKind;

// Members are public because the SessionEnd callbacks, which are not part of the class, use the
// tunnel, the network and post().
class TunnelTest : public ::testing::Test {
public:
    // Zone takes the network by its constructor and the network needs the zone in turn, so the
    // link back is made here, once both exist.
    TunnelTest() : settings(tunnelSettings()), storage(":memory:"), random(5) { network.attach(zone); }

    // Limits small enough to hit quickly: a third session is refused, some 64 pushes of 1 KiB
    // overflow a queue, and one 3000-byte push exceeds an answer.
    static Settings tunnelSettings() {
        Settings s = Settings::defaults();
        s.tunnel.maxSessions = 2;
        s.tunnel.maxQueuedBytes = 64 * 1024;
        s.tunnel.maxResponseBytes = 2048;
        return s;
    }

    std::pair<int, std::string> post(const std::string& what, const std::string& body = "",
                                     const std::string& method = "POST") {
        auto r = tunnel.handle(HttpRequest{method, std::string(Tunnel::kPrefix) + what, body});
        io.poll();
        // A poll that runs out of work leaves the context stopped, and a stopped context runs
        // nothing; without the restart, later polls would do nothing.
        io.restart();
        return r;
    }
    std::string open() {
        auto [status, token] = post("open");
        EXPECT_EQ(status, 200);
        return token;
    }
    static std::string frame(const net::Message& m) {
        auto bytes = net::encodeFrame(m);
        return {bytes.begin(), bytes.end()};
    }
    static std::string loginFrame() {
        net::Message m{MessageKind::Login, "King", std::nullopt, {}};
        m.params.putUtfString("userName", "").putUtfString("password", "").putObject("params", {});
        return frame(m);
    }
    // Stops at the first result that is not a whole message, so a cut or malformed tail shows up
    // as a lower count and not as a failure here.
    static std::vector<net::Message> messages(const std::string& answer) {
        net::FrameDecoder d;
        d.feed(reinterpret_cast<const std::uint8_t*>(answer.data()), answer.size());
        std::vector<net::Message> out;
        for (auto r = d.next(); r.status == net::FrameDecoder::Status::Message; r = d.next())
            out.push_back(r.message);
        return out;
    }
    static net::Message push(std::size_t textBytes) {
        net::Message m{MessageKind::Response, "MAIL_NOTIF", std::nullopt, {}};
        m.params.putUtfString("text", std::string(textBytes, 'x'));
        return m;
    }

    // Order matters: members are built from top to bottom, and network, zone and tunnel use the
    // ones above them.
    Settings settings;
    Storage storage;
    Random random;
    asio::io_context io;
    Network network{io, settings};
    // The clock is a constant and the random source is seeded, so neither varies between runs.
    Zone zone{settings, storage, [] { return std::int64_t{1'700'000'000}; }, random, network};
    Tunnel tunnel{io, network, settings};
};

TEST_F(TunnelTest, ASessionLogsInAndEachExchangeCarriesWhatTheZoneQueuedInOrder) {
    const std::string token = open();
    ASSERT_EQ(token.size(), Tunnel::kTokenLength);
    // This also opens the second session that the next line counts, which uses up the limit of
    // two.
    EXPECT_NE(open(), token) << "every session has its own token";
    EXPECT_EQ(zone.sessionCount(), 2u);

    auto [status, answer] = post("exchange", token + loginFrame());
    ASSERT_EQ(status, 200);
    auto got = messages(answer);
    ASSERT_GE(got.size(), 2u);
    EXPECT_EQ(got[0].kind, MessageKind::LoginOk);
    EXPECT_EQ(got[1].kind, MessageKind::BuddyListInit);

    // A frame cut across two requests still arrives whole.
    const std::string gift = frame(net::Message{MessageKind::ZoneRequest, "GET_GIFT_REQ", std::nullopt, {}});
    // The first five bytes complete no frame, so the answer is empty. The session has to hold them
    // until the next request brings the rest.
    EXPECT_TRUE(messages(post("exchange", token + gift.substr(0, 5)).second).empty());
    got = messages(post("exchange", token + gift.substr(5)).second);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].command, "GET_GIFT_REQ");
    EXPECT_TRUE(messages(post("exchange", token).second).empty()) << "nothing is sent twice";
}

TEST_F(TunnelTest, RequestsWithoutALiveSessionAreRefused) {
    const std::string token = open();
    // GET gives 405 even with a live token; an unknown token, a shortened one and an unknown path
    // all give 404.
    struct Case {
        const char* what;
        std::string body;
        const char* method;
        int status;
    } cases[] = {
        {"open", "", "GET", 405},
        {"exchange", token, "GET", 405},
        {"exchange", std::string(Tunnel::kTokenLength, '0'), "POST", 404},
        {"exchange", token.substr(0, 31), "POST", 404},
        {"close", "0123", "POST", 404},
        {"elsewhere", token, "POST", 404},
    };
    for (const auto& c : cases) EXPECT_EQ(post(c.what, c.body, c.method).first, c.status) << c.what;
    EXPECT_EQ(post("exchange", token).first, 200) << "the session outlived the refusals";
}

struct SessionEnd {
    const char* name;
    std::function<void(TunnelTest&, const std::string& token)> end;
    // GoogleTest finds this by argument-dependent lookup and prints the case name instead of the
    // object's bytes.
    friend void PrintTo(const SessionEnd& e, std::ostream* os) { *os << e.name; }
};

class TunnelEndTest : public TunnelTest, public ::testing::WithParamInterface<SessionEnd> {};

TEST_P(TunnelEndTest, EndsTheSessionAndTheZoneForgetsIt) {
    const std::string token = open();
    post("exchange", token + loginFrame());
    ASSERT_EQ(zone.sessionCount(), 1u);
    GetParam().end(*this, token);
    // Lets any pending close handler run, so that the zone has dropped the session before it is
    // counted.
    io.poll();
    EXPECT_EQ(tunnel.sessionCount(), 0u);
    EXPECT_EQ(zone.sessionCount(), 0u);
    EXPECT_EQ(post("exchange", token).first, 404);
}

// Each case ends the session by a different route and must leave the same state. In the last, 64
// texts of 1 KiB already fill the 64 KiB queue, so 80 rounds are enough, and the loop stops once
// the session is gone.
INSTANTIATE_TEST_SUITE_P(
    Ends, TunnelEndTest,
    ::testing::Values(
        SessionEnd{"ClosedByTheClient", [](TunnelTest& t, const std::string& tok) { t.post("close", tok); }},
        SessionEnd{"MalformedFrame",
                   [](TunnelTest& t, const std::string& tok) {
                       // The explicit length of 7 keeps the zero bytes; built from the bare
                       // literal, the string would be empty.
                       EXPECT_EQ(t.post("exchange", tok + std::string("\0\0\0\3\7\7\7", 7)).first, 400);
                   }},
        SessionEnd{"Idle",
                   [](TunnelTest& t, const std::string&) {
                       // The time is passed in, so one second past the idle limit is tested
                       // without waiting.
                       t.tunnel.expireOverdue(std::chrono::steady_clock::now() +
                                              std::chrono::seconds(t.settings.tunnel.idleSeconds + 1));
                   }},
        SessionEnd{"Backlog",
                   [](TunnelTest& t, const std::string&) {
                       // Session ids count from 1 in a fresh front; the zone pushes, nobody polls.
                       for (int i = 0; i < 80 && t.tunnel.sessionCount() > 0; ++i)
                           t.network.deliver(1, TunnelTest::push(1024));
                   }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TunnelTest, AnActiveSessionOutlivesTheIdleTimeout) {
    const std::string token = open();
    post("exchange", token + loginFrame());  // one that never logs in has the login's deadline
    // One second short of the limit, the counterpart of the Idle case above.
    tunnel.expireOverdue(std::chrono::steady_clock::now() +
                         std::chrono::seconds(settings.tunnel.idleSeconds - 1));
    EXPECT_EQ(post("exchange", token).first, 200);
}

TEST_F(TunnelTest, SessionsAreLimitedAndAClosedOneFreesItsPlace) {
    const std::string first = open();
    open();
    // Two sessions are open, so the third gets 503 until closing the first frees a place.
    EXPECT_EQ(post("open").first, 503);
    post("close", first);
    EXPECT_EQ(post("open").first, 200);
}

TEST_F(TunnelTest, AnAnswerIsCappedButAlwaysCarriesAFrameAndTheRestWaits) {
    const std::string token = open();
    // With a cap of 2048, the 3000-byte push travels alone in the first answer, as it could never
    // fit. The two of 900 fit together in the second, and the last two answers are empty: 1, 2, 0,
    // 0.
    network.deliver(1, push(3000));  // above the cap alone
    network.deliver(1, push(900));
    network.deliver(1, push(900));
    std::vector<std::size_t> perAnswer;
    for (int i = 0; i < 4; ++i) perAnswer.push_back(messages(post("exchange", token).second).size());
    EXPECT_EQ(perAnswer, (std::vector<std::size_t>{1, 2, 0, 0}));
}

TEST_F(TunnelTest, AServerSideCloseDeliversWhatWasQueuedThenEndsTheSession) {
    const std::string token = open();
    network.deliver(1, push(10));
    network.close(1, "logged in elsewhere");
    // The close came after the push, yet this exchange still succeeds and hands over the queued
    // frame; the token stops working afterwards.
    EXPECT_EQ(messages(post("exchange", token).second).size(), 1u);
    io.poll();
    EXPECT_EQ(zone.sessionCount(), 0u);
    EXPECT_EQ(post("exchange", token).first, 404);
}

}  // namespace
