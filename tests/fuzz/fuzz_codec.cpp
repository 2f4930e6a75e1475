// libFuzzer target for everything that reads bytes from a peer or a user: the incremental frame
// decoder (fed in pieces), the payload and object decoders, and the typed-JSON reader.
// The first input byte picks the piece size; the rest is the byte stream (docs/fuzzing.md).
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
                // Whatever decodes encodes again, and that encoding is a fixed point: it decodes
                // to a message that encodes to the very same bytes (NaN doubles included).
                std::vector<std::uint8_t> again;
                if (!net::encodeFrame(r.message, again, nullptr, limits)) __builtin_trap();
                auto back = net::decodeFrame(again, nullptr, limits);
                if (!back) __builtin_trap();
                std::vector<std::uint8_t> third;
                if (!net::encodeFrame(*back, third, nullptr, limits) || third != again) __builtin_trap();
                (void)net::toTypedJson(r.message);
            }
        }
        if (decoder.broken()) break;
    }

    (void)net::decodeFrame(rest, nullptr, limits);
    (void)net::decodePayload(rest, nullptr, limits);
    (void)net::decodeObject(rest, nullptr, limits);
    (void)net::parseTypedJson(std::string_view(reinterpret_cast<const char*>(rest.data()), rest.size()));
    return 0;
}
