/*
 * Drives the loader against a temporary app folder and an HTTP server on loopback, and checks what
 * its completions report. A test queues requests with load() or post(), then turns the loader over
 * with poll(), or with drain() when a network answer is awaited, and reads the results that
 * capture() stored. Completions are expected from poll() and not from load(), so most tests first
 * check that nothing has arrived yet. Route handlers run on the server's threads, while the loader
 * is driven from the test's own thread.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>

#include "TestSupport.h"
#include "runtime/UrlLoader.h"

namespace {

using runtime::UrlLoader;
using runtime::UrlRequest;
using runtime::UrlResult;
using testsupport::HttpResponse;
using testsupport::HttpTestServer;
using testsupport::TempDir;

// GoogleTest builds a new fixture object for each test, so folder, routes, recorded requests and
// error subscribers start empty every time and request counts can be exact.
class UrlLoaderTest : public ::testing::Test {
  protected:
    UrlLoaderTest() {
        // A proxy from the environment would be asked for 127.0.0.1 instead of the test server.
        ::setenv("NO_PROXY", "127.0.0.1,localhost", 1);
        ::setenv("no_proxy", "127.0.0.1,localhost", 1);
        // "app" is the folder handed to the loader and outside.txt lies beside it. Because that
        // file really exists, a test that climbs out of the folder fails by refusal and not merely
        // because nothing is there.
        dir.write("app/textures/a.txt", "alpha");
        dir.write("app/server-config.xml", "<config/>");
        dir.write("outside.txt", "secret");
    }

    // Polls until every request has completed. The deadline only stops a broken test from
    // hanging; nothing here measures time.
    void drain() {
        // steady_clock does not jump when the system time is set, so the limit stays 20 seconds.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (loader.pending() > 0 && std::chrono::steady_clock::now() < deadline) {
            loader.poll();
            loader.wait(10);
        }
        // ASSERT in a helper leaves only the helper; the calling test runs on. That is why tests
        // check their optionals with ASSERT_TRUE before they dereference them.
        ASSERT_EQ(loader.pending(), 0u) << "requests still pending";
    }

    // Turns an optional into a one-time result slot: empty means not completed, and a second
    // completion fails the test. The completion keeps a reference, so the optional has to outlive
    // the request.
    UrlLoader::Completion capture(std::optional<UrlResult>& into) {
        return [&into](const UrlResult& r) {
            EXPECT_FALSE(into.has_value()) << "completion ran twice";
            into = r;
        };
    }

    // Members are built in this order and destroyed in reverse. The loader comes last because it
    // takes the folder's path and the errors object, and so it goes away while the server, the
    // folder and the errors still exist.
    testsupport::TraceCapture quiet;
    TempDir dir;
    HttpTestServer server;
    runtime::Errors errors;
    UrlLoader loader{runtime::AppFolder(dir.path() / "app"), errors};
};

TEST_F(UrlLoaderTest, RefusedUrlsFailAtTheNextPollAndAreNeverFetched) {
    std::string outside = (dir.path() / "outside.txt").string();
    std::string port = server.url("").substr(std::string("http://127.0.0.1:").size());
    // Covers other schemes, paths that leave the app folder, an absolute path, an empty URL, a
    // line break and a malformed http URL. "textures/../../outside.txt" goes one folder down and
    // two up, which ends beside the app folder.
    const std::vector<std::string> urls = {
        "file://" + outside,
        "FILE://" + outside,
        "ftp://127.0.0.1:" + port + "/x",
        "gopher://127.0.0.1:" + port + "/x",
        "data:text/plain,secret",
        "javascript:alert(1)",
        "../outside.txt",
        "./../outside.txt",
        "textures/../../outside.txt",
        "app:/../outside.txt",
        outside,
        "",
        server.url("/hello\r\nX-Injected: 1"),
        "http:" + server.url("/hello").substr(7),  // "http:127.0.0.1:..." has no "//"
    };
    // Sized once, before any load(), because each completion holds a reference to its element and
    // a growing vector would move them.
    std::vector<std::optional<UrlResult>> results(urls.size());
    for (std::size_t i = 0; i < urls.size(); ++i) loader.load(urls[i], capture(results[i]));
    for (auto& r : results) EXPECT_FALSE(r.has_value()) << "completed inside load()";
    // A single poll has to be enough, since a refused URL waits for no network traffic.
    loader.poll();
    for (std::size_t i = 0; i < urls.size(); ++i) {
        ASSERT_TRUE(results[i].has_value()) << urls[i];
        EXPECT_FALSE(results[i]->success) << urls[i];
        EXPECT_TRUE(results[i]->bytes.empty()) << urls[i];
        // The word tells a refusal from a file not found or a failed connection, which would also
        // be unsuccessful.
        EXPECT_NE(results[i]->error.find("refused"), std::string::npos)
            << urls[i] << ": " << results[i]->error;
        // The full local path must not show up in the message, not even for the URLs that contain
        // it.
        EXPECT_EQ(results[i]->error.find(outside), std::string::npos);
    }
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(UrlLoaderTest, PackagedFileCompletesOnlyOnPoll) {
    for (const char* url : {"./textures/a.txt", "textures/a.txt", "app:/textures/a.txt",
                            "app:///textures/a.txt", "./textures/a.txt?v=2", "app:/textures/a.txt#top"}) {
        int calls = 0;
        UrlResult got;
        loader.load(url, [&](const UrlResult& r) {
            ++calls;
            got = r;
        });
        EXPECT_EQ(calls, 0) << url;
        // The first poll delivers the result; the second shows that it is not delivered again.
        loader.poll();
        loader.poll();
        ASSERT_EQ(calls, 1) << url;
        EXPECT_TRUE(got.success) << url << ": " << got.error;
        EXPECT_EQ(got.bytes, "alpha") << url;
    }
}

TEST_F(UrlLoaderTest, MissingPackagedFileAndFolderFail) {
    std::optional<UrlResult> missing, folder;
    loader.load("./textures/none.png", capture(missing));
    // The folder exists, so this checks that a path which is not a file fails instead of
    // succeeding with no bytes.
    loader.load("./textures", capture(folder));
    loader.poll();
    ASSERT_TRUE(missing && folder);
    EXPECT_FALSE(missing->success);
    EXPECT_FALSE(folder->success);
}

TEST_F(UrlLoaderTest, HttpGetAndPostDeliverBodyAndStatus) {
    server.route("/hello", [](const auto&) { return HttpResponse{200, "hello", {}, false}; });
    // Answers with the size of the body it received, so the client side can tell that the whole
    // report arrived.
    server.route("/errors/errorLogger.php", [](const auto& req) {
        return HttpResponse{200, "got " + std::to_string(req.body.size()), {}, false};
    });
    std::optional<UrlResult> get, post;
    loader.load(server.url("/hello"), capture(get));
    // Above 1 KiB, where libcurl would otherwise wait for "100 Continue".
    std::string report = "Error: boom\n  at step tweens\n" + std::string(3000, 'x') + "\nü";
    loader.post(server.url("/errors/errorLogger.php"), report, "text/plain; charset=utf-8", capture(post));
    EXPECT_FALSE(get || post);
    drain();
    ASSERT_TRUE(get && post);
    EXPECT_TRUE(get->success) << get->error;
    EXPECT_EQ(get->status, 200);
    EXPECT_EQ(get->bytes, "hello");
    EXPECT_TRUE(post->success) << post->error;
    // size() counts bytes, not characters: "ü" takes two in UTF-8, which makes the report 12 + 17
    // + 3000 + 1 + 2 = 3032 bytes.
    EXPECT_EQ(post->bytes, "got " + std::to_string(report.size()));

    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    // Both transfers are under way together and the server handles each connection on its own
    // thread, so either may be recorded first.
    auto& p = requests[0].method == "POST" ? requests[0] : requests[1];
    EXPECT_EQ(p.method, "POST");
    EXPECT_EQ(p.body, report);
    EXPECT_EQ(p.headers["content-type"], "text/plain; charset=utf-8");
}

TEST_F(UrlLoaderTest, ErrorStatusIsAFailureWithStatusAndBody) {
    std::optional<UrlResult> r;
    // No route is set for this path, so the test server answers 404 with its own text. The failure
    // still has to carry status and body, unlike a refused URL, which has no bytes.
    loader.load(server.url("/missing"), capture(r));
    drain();
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->success);
    EXPECT_EQ(r->status, 404);
    EXPECT_EQ(r->bytes, "no such page");
    EXPECT_NE(r->error.find("404"), std::string::npos);
}

TEST_F(UrlLoaderTest, RedirectsOnlyToHttp) {
    server.route("/hello", [](const auto&) { return HttpResponse{200, "hello", {}, false}; });
    server.route("/to-hello", [](const auto&) {
        return HttpResponse{302, "", {{"Location", "/hello"}}, false};
    });
    server.route("/to-file", [this](const auto&) {
        return HttpResponse{
            302, "", {{"Location", "file://" + (dir.path() / "outside.txt").string()}}, false};
    });
    // An ftp client would connect to this server again (and wait for a greeting that never comes).
    std::string ftp =
        "ftp://127.0.0.1:" + server.url("").substr(std::string("http://127.0.0.1:").size()) + "/";
    server.route("/to-ftp", [ftp](const auto&) { return HttpResponse{302, "", {{"Location", ftp}}, false}; });
    std::optional<UrlResult> ok, file, toFtp;
    loader.load(server.url("/to-hello"), capture(ok));
    loader.load(server.url("/to-file"), capture(file));
    UrlRequest viaFtp;
    viaFtp.url = server.url("/to-ftp");
    // Bounds the wait if the redirect were followed, well inside the 20 seconds of drain().
    viaFtp.timeoutSeconds = 2;
    loader.load(viaFtp, capture(toFtp));
    drain();
    ASSERT_TRUE(ok && file && toFtp);
    EXPECT_TRUE(ok->success) << ok->error;
    EXPECT_EQ(ok->bytes, "hello");
    EXPECT_FALSE(file->success);
    EXPECT_EQ(file->bytes.find("secret"), std::string::npos);
    EXPECT_FALSE(toFtp->success);
    // Four are /to-hello, the /hello it leads to, /to-file and /to-ftp. A fifth would come from an
    // ftp client.
    EXPECT_EQ(server.connections(), 4) << "a redirect was followed to a scheme other than http";
}

TEST_F(UrlLoaderTest, CancelledRequestsNeverComplete) {
    server.route("/hang", [](const auto&) { return HttpResponse{200, "", {}, true}; });
    int calls = 0;
    auto count = [&](const UrlResult&) { ++calls; };
    auto slow = loader.load(server.url("/hang"), count);
    auto file = loader.load("./textures/a.txt", count);
    // The first completion of a batch cancels the second one of the same batch.
    UrlLoader::RequestId second = 0;
    // The lambda refers to `second`, which gets its id on the next line. That is early enough,
    // because the completion runs in a later poll().
    loader.load("./server-config.xml", [&](const UrlResult&) { EXPECT_TRUE(loader.cancel(second)); });
    second = loader.load("./textures/a.txt", count);
    // The file request counts as pending until a poll delivers it, so it can still be cancelled
    // here.
    EXPECT_TRUE(loader.cancel(file));
    for (int i = 0; i < 20; ++i) {
        loader.poll();
        loader.wait(5);
    }
    EXPECT_TRUE(loader.cancel(slow));
    // The id is gone after the first cancel, so a repeated one reports false and changes nothing.
    EXPECT_FALSE(loader.cancel(slow));
    loader.poll();
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(loader.pending(), 0u);
}

TEST_F(UrlLoaderTest, TimeoutAndSizeLimitFail) {
    server.route("/hang", [](const auto&) { return HttpResponse{200, "", {}, true}; });
    server.route("/big", [](const auto&) { return HttpResponse{200, std::string(100000, 'b'), {}, false}; });
    UrlRequest hang;
    hang.url = server.url("/hang");
    hang.timeoutSeconds = 0.2;
    UrlRequest big;
    big.url = server.url("/big");
    big.maxBytes = 1000;
    UrlRequest file;
    file.url = "./textures/a.txt";
    // The file holds "alpha", five bytes, so a limit of three must fail it. The limit applies to
    // packaged files as well as to HTTP answers.
    file.maxBytes = 3;
    std::optional<UrlResult> timedOut, tooBig, fileTooBig;
    loader.load(hang, capture(timedOut));
    loader.load(big, capture(tooBig));
    loader.load(file, capture(fileTooBig));
    drain();
    ASSERT_TRUE(timedOut && tooBig && fileTooBig);
    EXPECT_FALSE(timedOut->success);
    EXPECT_FALSE(tooBig->success);
    // A body over the limit is dropped entirely; the part already received is not handed over.
    EXPECT_TRUE(tooBig->bytes.empty());
    EXPECT_FALSE(fileTooBig->success);
}

// An exception from one completion must not escape poll(). It goes to the subscribers of `errors`,
// and the next completion of the same batch still gets its result.
TEST_F(UrlLoaderTest, ThrowingCompletionIsReportedAndOthersStillRun) {
    std::vector<runtime::ErrorReport> reports;
    errors.subscribe([&](const runtime::ErrorReport& r) { reports.push_back(r); });
    std::optional<UrlResult> after;
    loader.load("./textures/a.txt", [](const UrlResult&) { throw std::runtime_error("decoder broke"); });
    loader.load("./textures/a.txt", capture(after));
    loader.poll();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].message.find("decoder broke"), std::string::npos);
    EXPECT_TRUE(after.has_value());
}

// A line break ends an HTTP header, so this value would add a second one. The request fails at the
// next poll and the server sees nothing of it.
TEST_F(UrlLoaderTest, ContentTypeWithLineBreakIsRefused) {
    std::optional<UrlResult> r;
    loader.post(server.url("/x"), "body", "text/plain\r\nX-Evil: 1", capture(r));
    loader.poll();
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->success);
    EXPECT_TRUE(server.requests().empty());
}

}  // namespace
