// libFuzzer target: the desktop device profile (JSON). It never throws, whatever the file holds.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "runtime/DeviceProfile.h"
#include "runtime/Log.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    runtime::setTraceSink([](std::string_view) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    (void)runtime::DeviceProfile::parse(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
