/*
 * Sends hand-built requests straight into Graph::handle and checks the status, content type and
 * body that come back, so no socket is involved. The fixture ties the graph to default settings,
 * an in-memory database and a clock that stands still. Tests steer the graph by editing those
 * settings between calls, and they read the storage to see what a post left behind. Refusals are
 * checked twice over: by their status and by the absence of stored rows.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "server/Graph.h"

namespace {

using json = nlohmann::json;
using server::HttpRequest;

// The graph is built from settings and storage, so both must stay declared above it. It also sees
// later edits to settings, which the friends test and the kept-posts test rely on.
struct GraphTest : ::testing::Test {
    server::Settings settings = server::Settings::defaults();
    server::Storage storage{":memory:"};
    server::Graph graph{settings, storage, [] { return std::int64_t{1700000000}; }};

    server::HttpAnswer get(const std::string& path, const std::string& query) {
        // The picture link expected in the friends test starts with this same host and port, so
        // change the two together.
        return graph.handle(HttpRequest{"GET", "/graph" + path, "", query, "127.0.0.1:8080"});
    }
    server::HttpAnswer post(const std::string& path, const std::string& query, const std::string& body) {
        return graph.handle(HttpRequest{"POST", "/graph" + path, body, query, "127.0.0.1:8080"});
    }
    // Keeps the order of the answer, so comparisons against it check order too. A body without
    // "data", or an entry without "id", throws and fails the test.
    static std::vector<std::string> ids(const server::HttpAnswer& a) {
        std::vector<std::string> out;
        const json body = json::parse(a.body);
        for (const auto& e : body.at("data")) out.push_back(e.at("id"));
        return out;
    }
};

TEST_F(GraphTest, EveryRequestButPicturesNeedsAKnownToken) {
    // The queries are no query at all, an empty token, an unknown token, and a known token under
    // the wrong parameter name.
    for (const char* query : {"", "access_token=", "access_token=nope", "token=test-token-ayse"}) {
        for (const char* path : {"/me", "/me/friends", "/me/invitable_friends"}) {
            auto a = get(path, query);
            EXPECT_EQ(a.status, 401) << path << " " << query;
            EXPECT_EQ(a.contentType, "application/json");
            EXPECT_EQ(json::parse(a.body).at("error").at("type"), "OAuthException");
        }
        EXPECT_EQ(post("/me/feed", query, "{}").status, 401) << query;
    }
    EXPECT_TRUE(storage.graphPosts().empty());
}

TEST_F(GraphTest, FriendsAndInvitablePeopleFollowTheSettingsFriendships) {
    const std::string ayse = "access_token=test-token-ayse";
    auto me = json::parse(get("/me", ayse).body);
    EXPECT_EQ(me.at("id"), "100001");
    EXPECT_EQ(me.at("name"), "Ayse Yilmaz");
    EXPECT_EQ(ids(get("/me/friends", ayse)), (std::vector<std::string>{"100002", "100003"}));
    // The invitable id carries a prefix, while the picture link uses the plain 100004, the form
    // the picture path takes.
    auto invitable = get("/me/invitable_friends", ayse);
    EXPECT_EQ(ids(invitable), std::vector<std::string>{"invite-100004"});
    EXPECT_EQ(json::parse(invitable.body).at("data")[0].at("picture").at("data").at("url"),
              "http://127.0.0.1:8080/graph/100004/picture?width=100&height=100");
    // A token sent percent-encoded is the same token.
    EXPECT_EQ(ids(get("/me/friends", "x=1&access_token=test%2Dtoken%2Dlayla")),
              std::vector<std::string>{"100003"});
    // With no friendships left, the two friends join the one invitable person: 2 + 1 = 3.
    settings.testFriendships.clear();
    EXPECT_TRUE(ids(get("/me/friends", ayse)).empty());
    EXPECT_EQ(ids(get("/me/invitable_friends", ayse)).size(), 3u);
}

TEST_F(GraphTest, PicturesArePngsOfTheAskedSizeForKnownIdsOnly) {
    // Without a width the picture is 100 pixels. A width of 9000 is cut to the maximum, but 99999
    // falls back to 100 instead. The size of a 404 row is not read.
    struct Case {
        const char* path;
        const char* query;
        int status;
        int size;
    } cases[] = {
        {"/100001/picture", "width=80&height=80", 200, 80},
        {"/100002/picture", "", 200, 100},
        {"/100002/picture", "width=99999", 200, 100},
        {"/100002/picture", "width=9000", 200, server::Graph::kMaxPictureSize},
        {"/100009/picture", "", 404, 0},
        {"/abc/picture", "", 404, 0},
        {"/../picture", "", 404, 0},
    };
    for (const auto& c : cases) {
        auto a = get(c.path, c.query);
        ASSERT_EQ(a.status, c.status) << c.path << "?" << c.query;
        if (c.status != 200) continue;
        EXPECT_EQ(a.contentType, "image/png");
        ASSERT_GT(a.body.size(), 24u);
        EXPECT_EQ(a.body.substr(0, 8), std::string("\x89PNG\r\n\x1a\n"));
        // PNG stores its numbers big-endian. The 8-byte signature, chunk length (4) and chunk type
        // (4) put the width at byte 16 and the height at 20, hence the check for more than 24
        // bytes first. The casts keep bytes above 0x7f from turning negative.
        auto be32 = [&](std::size_t at) {
            return (static_cast<unsigned char>(a.body[at]) << 24) |
                   (static_cast<unsigned char>(a.body[at + 1]) << 16) |
                   (static_cast<unsigned char>(a.body[at + 2]) << 8) |
                   static_cast<unsigned char>(a.body[at + 3]);
        };
        EXPECT_EQ(be32(16), c.size) << c.path;
        EXPECT_EQ(be32(20), c.size) << c.path;
    }
}

TEST_F(GraphTest, DialogPostsAreStoredByKindAndBounded) {
    const std::string john = "access_token=test-token-john";
    std::vector<std::string> shared;  // whose shares the zone is told of
    graph.onShareStored = [&](const std::string& fbId) { shared.push_back(fbId); };
    EXPECT_EQ(post("/me/invites", john, R"({"link":"https://fb.me/1"})").status, 200);
    EXPECT_EQ(post("/me/apprequests", john, R"({"to":"100001"})").status, 200);
    EXPECT_EQ(post("/me/feed", john, R"({"name":"Level 5"})").status, 200);
    // The long row is valid JSON, eight bytes over the limit because of its wrapping, so its size
    // alone earns the 413.
    struct Bad {
        const char* path;
        std::string body;
        int status;
    } bad[] = {
        {"/me/feed", "not json", 400},
        {"/me/feed", "[1,2]", 400},
        {"/me/feed", "{\"a\":\"" + std::string(server::Graph::kMaxPostBytes, 'x') + "\"}", 413},
        {"/me/other", "{}", 404},
    };
    for (const auto& b : bad) EXPECT_EQ(post(b.path, john, b.body).status, b.status) << b.path;
    auto posts = storage.graphPosts();
    ASSERT_EQ(posts.size(), 3u);
    EXPECT_EQ(posts[0].kind, "invite");
    EXPECT_EQ(posts[1].kind, "request");
    EXPECT_EQ(posts[2].kind, "share");
    EXPECT_EQ(posts[2].fbId, "100003");
    EXPECT_EQ(json::parse(posts[2].body).at("name"), "Level 5");
    EXPECT_EQ(shared, std::vector<std::string>{"100003"}) << "only the stored share";

    // The limit is read when a post arrives. Three rows plus five new ones shrink to the newest
    // two, n = 3 and n = 4, oldest first.
    settings.graphPostsKept = 2;
    for (int i = 0; i < 5; ++i) post("/me/feed", john, "{\"n\":" + std::to_string(i) + "}");
    posts = storage.graphPosts();
    ASSERT_EQ(posts.size(), 2u);
    EXPECT_EQ(json::parse(posts[0].body).at("n"), 3);
    EXPECT_EQ(json::parse(posts[1].body).at("n"), 4);
}

}  // namespace
