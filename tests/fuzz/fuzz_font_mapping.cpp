// libFuzzer target: the font mapping file, in both its forms (XML and the text list).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "FuzzFile.h"
#include "runtime/Log.h"
#include "ui/FontRegistry.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    runtime::setTraceSink([](std::string_view) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The form is chosen by what the file holds; both names are tried so neither is skipped.
    for (const char* name : {"fonts.xml", "fonts.txt"}) {
        ui::FontRegistry registry;
        (void)registry.loadMapping(fuzz::writeInput(name, data, size).string());
    }
    return 0;
}
