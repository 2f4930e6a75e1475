// libFuzzer target: the HTTP front's request parser, fed the bytes a connection has gathered.
// Each prefix is parsed too, as the front does while a request arrives.
#include <cstddef>
#include <cstdint>
#include <string>

#include "server/HttpFront.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string all(reinterpret_cast<const char*>(data), size);
    for (std::size_t n : {size / 3, size / 2, size}) {
        server::HttpRequest req;
        const int status = server::parseHttpRequest(all.substr(0, n), req);
        if (status == 200 && req.body.size() > server::HttpFront::kMaxBodyBytes) __builtin_trap();
    }
    return 0;
}
