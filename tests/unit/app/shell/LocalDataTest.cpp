/*
 * Checks the key-value store kept in a folder on disk: which account a value belongs to, what
 * outlives the controller, and what happens when the file cannot be parsed. Each test gets its own
 * temporary folder and model. Opening a second controller on the same folder stands for a restart,
 * while changing the model's player stands for a login.
 */
#include <gtest/gtest.h>

#include <memory>

#include "ShellTestKit.h"
#include "constants/C_Local.h"
#include "controllers/LocalDataController.h"
#include "models/AppModel.h"
#include "models/ShortPlayer.h"
#include "net/Types.h"

namespace {

class LocalDataFixture : public ::testing::Test {
protected:
    // Every store opened in a test shares the one model, so a login made later is seen by stores
    // that are already open.
    std::shared_ptr<LocalDataController> open() {
        auto c = std::make_shared<LocalDataController>(dir.path());
        c->appModel = model;
        return c;
    }
    // Replaces the whole player record, as a change of account would; only the user's name is
    // filled in, since the key is built from it.
    void logIn(const std::string& name) {
        model->localPlayer = std::make_shared<ShortPlayer>();
        net::ServerUser user;
        user.name = name;
        model->localPlayer->user = user;
    }

    shelltest::TempDir dir;
    std::shared_ptr<AppModel> model = std::make_shared<AppModel>("King", "https://apps.example/king/");
};

TEST_F(LocalDataFixture, PerUserKeysBelongToTheLoggedInAccount) {
    auto store = open();
    store->saveValue(C_Local::CHAT_TOOLTIP, "before", true);  // before login: the plain key
    EXPECT_EQ(store->getValue(C_Local::CHAT_TOOLTIP, false), "before");

    logIn("alice");
    store->saveValue(C_Local::CHAT_TOOLTIP, "1", true);
    EXPECT_EQ(store->storeKey(C_Local::CHAT_TOOLTIP, true), "CHAT_TOOLTIPalice");
    logIn("bob");
    // Bob sees neither alice's value nor the plain one saved before login: a per-user read does
    // not fall back to the plain key.
    EXPECT_FALSE(store->getValue(C_Local::CHAT_TOOLTIP, true));
    store->saveValue(C_Local::CHAT_TOOLTIP, "bob's", true);

    // Device-wide keys are shared by every account.
    store->saveValue(C_Local::LANGUAGE, "en", false);
    logIn("alice");
    EXPECT_EQ(store->getValue(C_Local::CHAT_TOOLTIP, true), "1");
    EXPECT_EQ(store->getValue(C_Local::LANGUAGE, false), "en");
    EXPECT_EQ(store->getValue(C_Local::CHAT_TOOLTIP, false), "before");

    // A player record without a server user (a friend, a profile) counts as not logged in.
    model->localPlayer->user.reset();
    EXPECT_EQ(store->getValue(C_Local::CHAT_TOOLTIP, true), "before");
}

TEST_F(LocalDataFixture, ValuesSurviveARestartAndClearingDoesToo) {
    {
        // The inner scope destroys the first store before the second is opened, so the values
        // below have to come from the folder.
        auto store = open();
        store->saveValue(C_Local::SHOW_FB_PROMPT, "");
        store->saveValue(C_Local::SHOP_SHOWN, "0");
        store->saveValue(C_Local::SHOP_SHOWN, "1");
        store->saveValue(C_Local::DEVICE_ID, "dev-1");
        store->clearValue(C_Local::DEVICE_ID);
        // Clearing a key that was never saved has to be harmless.
        store->clearValue("never-there");
    }
    auto store = open();  // as if the app had been killed and started again
    // A missing value would not compare equal to an empty string, so this tells "saved as empty"
    // from "not saved".
    EXPECT_EQ(store->getValue(C_Local::SHOW_FB_PROMPT), "");  // present, empty
    EXPECT_EQ(store->getValue(C_Local::SHOP_SHOWN), "1");
    EXPECT_FALSE(store->getValue(C_Local::DEVICE_ID));
    EXPECT_FALSE(store->getValue("absent"));
}

TEST_F(LocalDataFixture, CorruptStoreFileGivesAnEmptyStore) {
    dir.write("com.corvik.Pelloran.json", "{ not json");
    auto store = open();
    EXPECT_FALSE(store->getValue(C_Local::LANGUAGE));
    store->saveValue(C_Local::LANGUAGE, "ar");
    // The first store is still alive here, so saveValue itself has to replace the corrupt file,
    // not the destructor.
    EXPECT_EQ(open()->getValue(C_Local::LANGUAGE), "ar");
}

}  // namespace
