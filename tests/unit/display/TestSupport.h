// Helpers shared by the display tests: a headless window, temporary folders, generated pictures.
#pragma once

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "display/Window.h"

namespace testsupport {

inline std::unique_ptr<display::Window> headlessWindow(int w, int h) {
    display::WindowOptions o;
    o.width = w;
    o.height = h;
    o.headless = true;
    o.renderDriver = "software";
    return std::make_unique<display::Window>(o);
}

// A fresh folder under the system's temporary folder, removed at the end of the test.
struct TempDir {
    std::filesystem::path path;
    explicit TempDir(const std::string& name) {
        path = std::filesystem::temp_directory_path() /
               (name + "-" + std::to_string(reinterpret_cast<std::uintptr_t>(this)));
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::string file(const std::string& rel) const { return (path / rel).string(); }
};

inline void writeText(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A PNG of one colour (0xRRGGBBAA).
inline void writePng(const std::string& path, int w, int h, std::uint32_t rgba) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_FillRect(s, nullptr,
                 SDL_MapRGBA(s->format, rgba >> 24, (rgba >> 16) & 255, (rgba >> 8) & 255, rgba & 255));
    IMG_SavePNG(s, path.c_str());
    SDL_FreeSurface(s);
}

// RGBA pixels of one colour.
inline std::vector<std::uint8_t> pixels(int w, int h, std::uint32_t rgba) {
    std::vector<std::uint8_t> px(static_cast<std::size_t>(w) * h * 4);
    for (std::size_t i = 0; i < px.size(); i += 4) {
        px[i] = rgba >> 24;
        px[i + 1] = (rgba >> 16) & 255;
        px[i + 2] = (rgba >> 8) & 255;
        px[i + 3] = rgba & 255;
    }
    return px;
}

// A short silent 16-bit mono WAV file.
inline void writeWav(const std::string& path) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream f(path, std::ios::binary);
    auto u32 = [&f](std::uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&f](std::uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
    const std::uint32_t samples = 800, bytes = samples * 2;
    f << "RIFF";
    u32(36 + bytes);
    f << "WAVEfmt ";
    u32(16);
    u16(1);
    u16(1);
    u32(8000);
    u32(16000);
    u16(2);
    u16(16);
    f << "data";
    u32(bytes);
    for (std::uint32_t i = 0; i < samples; ++i) u16(0);
}

// RGBA of the pixel (x, y) in a frame read with Window::readPixels.
struct Px {
    int r, g, b, a;
};
inline Px at(const std::vector<std::uint8_t>& px, int w, int x, int y) {
    std::size_t i = (static_cast<std::size_t>(y) * w + x) * 4;
    return {px[i], px[i + 1], px[i + 2], px[i + 3]};
}

}  // namespace testsupport
