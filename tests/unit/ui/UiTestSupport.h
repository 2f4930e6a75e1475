// A headless window shared by the tests of one executable (textures need a renderer), and the
// app's font families registered from the asset build's font list.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "display/Window.h"
#include "ui/FontRegistry.h"

namespace uitest {

inline display::Window& window() {
    static std::unique_ptr<display::Window> w = [] {
        display::WindowOptions o;
        o.headless = true;
        o.width = 640;
        o.height = 480;
        o.renderDriver = "software";
        o.vsync = false;
        return std::make_unique<display::Window>(o);
    }();
    return *w;
}

inline void registerFonts() {
    static bool done = [] {
        ui::FontRegistry::instance().loadMapping(KING_FONT_LIST);
        return true;
    }();
    (void)done;
}

// Fonts and a renderer for every test of the fixture.
class UiTest : public ::testing::Test {
protected:
    void SetUp() override {
        window();
        registerFonts();
    }
};

}  // namespace uitest
