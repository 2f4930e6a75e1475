// libFuzzer target: the app's login-reply reader. The input is the reply object in its binary
// form (the params' "data" of a loginOk); the app wired as at start-up takes it apart.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "AppWiring.h"
#include "net/Codec.h"
#include "net/ServerEvents.h"
#include "runtime/Log.h"

namespace {

apptest::AppWiring& app() {
    // One app for the run: start-up is far slower than a login, and a second login on the same
    // app is what a reconnection does anyway.
    static apptest::TempDir dir;
    static apptest::AppWiring wiring(dir.path(), 0);
    return wiring;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    runtime::setTraceSink([](std::string_view) {});
    (void)app();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    net::CodecLimits limits;
    limits.maxFrameBytes = 64 * 1024;
    auto reply = net::decodeObject(std::span<const std::uint8_t>(data, size), nullptr, limits);
    if (!reply) return 0;
    auto& a = app();
    a.traces.clear();
    a.busEvents.clear();
    net::ServerUser user;
    user.id = 7;
    user.name = "guest_7";
    net::LoginEvent e(std::move(user), *reply, "King");
    a.server->dispatchEvent(e);
    return 0;
}
