/*
 * Checks how texture lookups fall through a stack of stores, starting with the main store and
 * ending with its empty texture. The fixture puts a "logo" in both stores and a "table" only in
 * the screen store, which shows precedence and fallback apart. Adding and removing the screen
 * store then shows that removal also purges it, while the main store stays whatever is asked.
 * Textures are compared by pointer, so each one is a separate object.
 */
#include <gtest/gtest.h>

#include <memory>

#include "ShellTestKit.h"
#include "controllers/AssetsController.h"
#include "display/AssetStore.h"
#include "display/Texture.h"
#include "display/Window.h"

namespace {

// One opaque grey pixel, the smallest texture that can be created.
display::TexturePtr pixel(std::uint8_t shade) {
    const std::uint8_t rgba[4] = {shade, shade, shade, 255};
    return display::Texture::fromPixels(1, 1, rgba);
}

class AssetsFixture : public ::testing::Test {
protected:
    void SetUp() override {
        shelltest::headlessWindow();
        empty = pixel(0);
        mainLogo = pixel(1);
        screenLogo = pixel(2);
        table = pixel(3);
        // The fallback is an ordinary entry found by this name in the main store, not something
        // built into the controller.
        main->addTexture("empty_texture", empty);
        main->addTexture("logo", mainLogo);
        screen->addTexture("logo", screenLogo);
        screen->addTexture("table", table);
        assets->setAssetManager(main);
    }

    std::shared_ptr<display::AssetStore> main = std::make_shared<display::AssetStore>(1.0f);
    std::shared_ptr<display::AssetStore> screen = std::make_shared<display::AssetStore>(1.0f);
    std::shared_ptr<AssetsController> assets = std::make_shared<AssetsController>();
    display::TexturePtr empty, mainLogo, screenLogo, table;
};

TEST_F(AssetsFixture, StoresAreSearchedInStackOrderWithTheEmptyTextureLast) {
    EXPECT_EQ(assets->getTexture("table"), empty);
    assets->addManager(screen);
    assets->addManager(screen);  // once on the stack
    // The main store and one screen store; adding the same store again doesn't grow the stack.
    EXPECT_EQ(assets->stackSize(), 2u);
    EXPECT_EQ(assets->getTexture("logo"), mainLogo);  // the main store wins
    EXPECT_EQ(assets->getTexture("table"), table);
    EXPECT_EQ(assets->getTexture("nowhere"), empty);
    EXPECT_EQ(assets->getImage("table")->texture(), table);
    EXPECT_EQ(assets->getImage("nowhere")->texture(), empty);

    assets->removeManager(screen);
    EXPECT_EQ(assets->getTexture("table"), empty);
    EXPECT_FALSE(screen->getTexture("table"));  // purged
    // The fixture still holds a pointer to this texture, yet it is no longer valid. Purging frees
    // the content no matter who refers to it, so views must drop their pictures before a screen's
    // store is removed.
    EXPECT_FALSE(table->valid());
}

TEST_F(AssetsFixture, TheMainStoreIsNeverPurgedAndSoundsComeOnlyFromIt) {
    assets->addManager(screen);
    // Asking to remove the main store has no effect: its logo is still found and it remains the
    // asset manager.
    assets->removeManager(main);
    EXPECT_EQ(assets->getTexture("logo"), mainLogo);
    EXPECT_EQ(assets->assetManager(), main);
    EXPECT_FLOAT_EQ(assets->scaleFactor(), 1.0f);
    EXPECT_FALSE(assets->getSound("click"));
}

TEST_F(AssetsFixture, MainStoreWithoutTheEmptyTextureGivesNothingInsteadOfFailing) {
    main->removeTexture("empty_texture", false);
    EXPECT_EQ(assets->getTexture("nowhere"), nullptr);
    // An image is still returned, only without a texture, so callers can use the pointer from
    // getImage without a null check.
    EXPECT_EQ(assets->getImage("nowhere")->texture(), nullptr);
}

}  // namespace
