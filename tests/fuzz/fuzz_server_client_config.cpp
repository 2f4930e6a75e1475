// libFuzzer target: the client's "server-config.xml" reader.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "net/ServerClientConfig.h"

// Hands the input over as text of exactly that length, unterminated; result and error are ignored,
// since refusal is normal.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string error;
    (void)net::parseServerClientConfig(std::string_view(reinterpret_cast<const char*>(data), size), &error);
    return 0;
}
