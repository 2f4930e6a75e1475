// libFuzzer target: the local store file as the app finds it at start-up. A damaged file yields
// an empty store marked corrupt, never a crash; a readable one can be written back.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "FuzzFile.h"
#include "runtime/LocalStore.h"
#include "runtime/Log.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    runtime::setTraceSink([](std::string_view) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto folder = fuzz::scratchFolder() / "store";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    runtime::LocalStore probe("fuzz.store", folder);
    const auto file = probe.filePath();
    {
        std::ofstream(file, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    runtime::LocalStore store("fuzz.store", folder);
    for (const auto& key : store.keys()) {
        if (!store.get(key)) __builtin_trap();
    }
    if (store.loadedCorruptFile() && store.size() != 0) __builtin_trap();
    return 0;
}
