/*
 * Feeds literal XML to parseServerClientConfig and checks its three outlets: the returned config,
 * the error text and the list of warnings. A document without a usable host and port gives no
 * config and a non-empty error, while a bad optional element costs a warning and keeps its
 * default. The last test covers the separate helper that cuts the query off a file URL.
 */
#include <gtest/gtest.h>

#include "net/ServerClientConfig.h"
#include "net/TypedJson.h"

using namespace net;

TEST(ServerClientConfig, ReadsEveryElement) {
    const char* xml = R"(<ServerClientConfig>
        <ip>game.example</ip><port>9933</port><zone>King</zone><debug>true</debug>
        <httpPort>8080</httpPort><useTunnel>false</useTunnel><tunnelPollingRate>750</tunnelPollingRate>
      </ServerClientConfig>)";
    std::string error;
    auto cfg = parseServerClientConfig(xml, &error);
    ASSERT_TRUE(cfg) << error;
    EXPECT_EQ(cfg->ip, "game.example");
    EXPECT_EQ(cfg->port, 9933);
    EXPECT_EQ(cfg->zone, "King");
    EXPECT_TRUE(cfg->debug);
    EXPECT_EQ(cfg->httpPort, 8080);
    EXPECT_FALSE(cfg->useTunnel);
    EXPECT_EQ(cfg->tunnelPollingRate, 750);
}

TEST(ServerClientConfig, FailsWithoutAUsableAddress) {
    // 70000 is above 65535, the highest TCP port, and 12ab begins with digits, so a parser that
    // stopped at the first non-digit would take it as 12.
    for (const char* xml : {"<ServerClientConfig><ip>h</ip><port>9933</port>",  // unterminated
                            "<Other><ip>h</ip><port>1</port></Other>",
                            "<ServerClientConfig><port>1</port></ServerClientConfig>",
                            "<ServerClientConfig><ip>h</ip><port>70000</port></ServerClientConfig>",
                            "<ServerClientConfig><ip>h</ip><port>12ab</port></ServerClientConfig>"}) {
        std::string error;
        EXPECT_FALSE(parseServerClientConfig(xml, &error)) << xml;
        EXPECT_FALSE(error.empty());
    }
}

TEST(ServerClientConfig, BadOptionalValuesKeepDefaultsAndWarn) {
    std::vector<std::string> warnings;
    auto cfg = parseServerClientConfig(
        "<ServerClientConfig><ip>h</ip><port>1</port><debug>maybe</debug><tunnelPollingRate>-5</"
        "tunnelPollingRate>"
        "</ServerClientConfig>",
        nullptr, &warnings);
    ASSERT_TRUE(cfg);
    EXPECT_FALSE(cfg->debug);
    EXPECT_EQ(cfg->tunnelPollingRate, 500);
    // One warning is for maybe and one for -5. The absent zone, httpPort and useTunnel add none.
    EXPECT_EQ(warnings.size(), 2u);
}

TEST(ServerClientConfig, QueryIsStrippedFromPackagedFileUrls) {
    EXPECT_EQ(stripUrlQuery("server-config.xml?v=2"), "server-config.xml");
    EXPECT_EQ(stripUrlQuery("dir/server-config.xml"), "dir/server-config.xml");
}
