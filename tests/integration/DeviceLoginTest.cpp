// A device that kept its id across a new server database is not locked out.
#include <gtest/gtest.h>

#include "ServerHarness.h"

namespace {

using itest::ServerProcess;
using itest::TestClient;

// The first server runs only to issue a real device id and is destroyed with the inner block, so
// the second starts on a database that holds no account for that id.
TEST(DeviceLogin, AnIdFromAnotherDatabaseBecomesANewGuestThatTheIdOpensFromThenOn) {
    std::string device;
    {
        ServerProcess before;
        TestClient c(before.port());
        auto data = c.login();
        ASSERT_TRUE(data) << before.log();
        device = data->getUtfString("deviceId");
        ASSERT_EQ(device.size(), 32u);
    }

    ServerProcess fresh;  // a new database
    int userId = 0;
    {
        TestClient c(fresh.port());
        auto data = c.login(device);
        ASSERT_TRUE(data) << fresh.log();
        EXPECT_TRUE(data->getBool("isGuest"));
        EXPECT_EQ(data->getUtfString("deviceId"), "") << "the device keeps the id it has";
        userId = data->getInt("userId");
    }
    // A new connection to the same server: an equal user id shows that the previous login stored
    // the device id with the guest account, instead of making another guest on each login.
    TestClient again(fresh.port());
    auto data = again.login(device);
    ASSERT_TRUE(data);
    EXPECT_EQ(data->getInt("userId"), userId);
    EXPECT_EQ(fresh.log().find(device), std::string::npos) << "a device id is a credential";
}

}  // namespace
