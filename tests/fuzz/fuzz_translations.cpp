// libFuzzer target: translation files. A bad file is refused with TranslationFileError; nothing
// else may escape, and every text read can have its parameters filled.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "controllers/LocaleController.h"
#include "runtime/Log.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    runtime::setTraceSink([](std::string_view) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        auto table = LocaleController::parse(std::string_view(reinterpret_cast<const char*>(data), size));
        for (const auto& [key, text] : table) (void)LocaleController::fillParams(text, {"1", "ab", "{0}"});
    } catch (const TranslationFileError&) {
    }
    return 0;
}
