/*
 * Gives raw request text to parseHttpRequest, which returns 0 while bytes are still missing, 200
 * for a complete request, and otherwise the HTTP error status to answer with.
 */
#include <gtest/gtest.h>

#include "server/HttpFront.h"

namespace {

using server::HttpFront;
using server::HttpRequest;
using server::parseHttpRequest;

TEST(HttpFrontTest, RequestsAreParsedOnlyWhenCompleteAndWithinBounds) {
    // A GET may leave out its length but a POST must state one, and chunked transfer gets the same
    // 411. The huge length is refused from the header alone, before a single body byte has
    // arrived.
    struct Case {
        const char* name;
        std::string data;
        int status;
    } cases[] = {
        {"incomplete headers", "POST /errors/errorLogger.php HTTP/1.1\r\nContent-Length: 3\r\n", 0},
        {"incomplete body", "POST /x HTTP/1.1\r\nContent-Length: 5\r\n\r\nab", 0},
        {"complete", "POST /x?v=2 HTTP/1.1\r\nContent-Length: 2\r\n\r\nab", 200},
        {"get without body", "GET /health HTTP/1.1\r\nHost: a\r\n\r\n", 200},
        {"post without length", "POST /x HTTP/1.1\r\n\r\n", 411},
        {"chunked", "POST /x HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n", 411},
        {"negative length", "POST /x HTTP/1.1\r\nContent-Length: -1\r\n\r\n", 400},
        {"huge length", "POST /x HTTP/1.1\r\nContent-Length: 99999999999\r\n\r\n", 413},
        {"no path", "POST x HTTP/1.1\r\nContent-Length: 0\r\n\r\n", 400},
        {"garbage", "hello\r\n\r\n", 400},
        {"endless headers", "GET / HTTP/1.1\r\n" + std::string(HttpFront::kMaxHeaderBytes + 10, 'a'), 431},
    };
    for (const auto& c : cases) {
        HttpRequest req;
        EXPECT_EQ(parseHttpRequest(c.data, req), c.status) << c.name;
    }
    // The header name is in lower case here, and the path must come out without its query.
    HttpRequest req;
    ASSERT_EQ(
        parseHttpRequest("POST /errors/errorLogger.php?a=b HTTP/1.1\r\ncontent-length: 4\r\n\r\nboom", req),
        200);
    EXPECT_EQ(req.method, "POST");
    EXPECT_EQ(req.path, "/errors/errorLogger.php");
    EXPECT_EQ(req.body, "boom");
}

}  // namespace
