// libFuzzer target for everything that reads bytes from a peer or a user: the incremental frame
// decoder (fed in pieces), the payload and object decoders, and the typed-JSON reader.
//
// Run for 60 s (clang build with -DKING_FUZZ=ON):
//   cmake --preset fuzz && cmake --build build/fuzz --target fuzz_codec &&
//   mkdir -p build/fuzz/corpus && build/fuzz/tests/fuzz/fuzz_codec -max_total_time=60 build/fuzz/corpus
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "net/Codec.h"
#include "net/TypedJson.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // The first byte picks the split size, so the decoder also sees frames cut at odd places.
    const std::size_t step = 1 + data[0] % 64;
    std::span<const std::uint8_t> rest(data + 1, size - 1);

    net::CodecLimits limits;
    limits.maxFrameBytes = 64 * 1024;
    net::FrameDecoder decoder(limits);
    for (std::size_t pos = 0; pos < rest.size(); pos += step) {
        decoder.feed(rest.subspan(pos, std::min(step, rest.size() - pos)));
        for (auto r = decoder.next(); r.status != net::FrameDecoder::Status::NeedMore; r = decoder.next()) {
            if (r.status == net::FrameDecoder::Status::BrokenFraming) break;
            if (r.status == net::FrameDecoder::Status::Message) {
                // Whatever decodes must encode again to a frame that decodes to the same message.
                std::vector<std::uint8_t> again;
                if (!net::encodeFrame(r.message, again, nullptr, limits)) __builtin_trap();
                auto back =
                    net::decodePayload(std::span(again).subspan(net::kFrameHeaderBytes), nullptr, limits);
                if (!back || !(back->kind == r.message.kind && back->command == r.message.command))
                    __builtin_trap();
                (void)net::toTypedJson(r.message);
            }
        }
        if (decoder.broken()) break;
    }

    (void)net::decodePayload(rest);
    (void)net::decodeObject(rest);
    (void)net::parseTypedJson(std::string_view(reinterpret_cast<const char*>(rest.data()), rest.size()));
    return 0;
}
