// What the phone runtime hands the entry object: its native stage (here the SDL window with its
// stage), the frame loop, the activate/deactivate events, the device's capabilities and the
// packaged application folder.
#pragma once

#include <filesystem>

#include "runtime/DeviceProfile.h"

namespace display {
class Window;
}
namespace runtime {
class FrameLoop;
class Lifecycle;
}  // namespace runtime

struct NativeStage {
    display::Window& window;
    runtime::FrameLoop& loop;
    runtime::Lifecycle& lifecycle;
    runtime::DeviceProfile device;
    std::filesystem::path appFolder;
};
