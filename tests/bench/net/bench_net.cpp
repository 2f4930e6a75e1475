// Encode and decode of a full King game snapshot in our wire format, against the same data in
// MessagePack. Prints both sizes and the ours/MessagePack size and time ratios at the end (the
// target for both is at most 1.0: no larger and no slower).
//   bench_net                       full run
//   bench_net --check-ratio         exit status 1 when either ratio exceeds 1.0
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <iostream>
#include <string>

#include "net/Codec.h"

#ifdef KING_HAVE_MSGPACK
#include <msgpack.hpp>
#endif

namespace {

// The fields are constants or come from loop indices, so each call builds the same tree and the
// two codecs can be compared on size as well as on time.
net::ServerObject kingSnapshot() {
    net::ServerObject game;
    game.putInt("state", 3).putInt("contract", 2).putInt("turn", 1).putInt("gameNo", 7).putInt("dealer", 0);
    game.putLong("turnEndsAt", 1735000000123LL).putBool("trumpBroken", false);

    net::ServerArray cards;
    for (int i = 0; i < 52; ++i) {
        net::ServerObject c;
        // Card 23, for example, gets suit 1, value 12, penalty 50 and zone 3. In each suit the
        // card of value 12 is the one with a penalty.
        c.putInt("id", i)
            .putInt("suit", i / 13)
            .putInt("value", 2 + i % 13)
            .putInt("penalty", (i % 13 == 10) ? 50 : 0);
        c.putInt("zone", i % 10);
        cards.addObject(std::move(c));
    }
    game.putArray("cards", std::move(cards));

    net::ServerArray zones;
    for (int z = 0; z < 10; ++z) {
        std::vector<std::int32_t> ids;
        // Zone z takes cards z, z + 10, z + 20 and so on, which agrees with the cards' own "zone"
        // of i % 10. Zones 0 and 1 hold six cards and the other eight hold five, 52 in all.
        for (int i = z; i < 52; i += 10) ids.push_back(i);
        net::ServerObject zone;
        zone.putInt("id", z)
            .putUtfString("name", "zone_" + std::to_string(z))
            .putIntArray("cards", std::move(ids));
        zones.addObject(std::move(zone));
    }
    game.putArray("zones", std::move(zones));

    net::ServerArray seats;
    for (int s = 0; s < 4; ++s) {
        net::ServerObject seat;
        // MessagePack picks an integer's width by its magnitude, so the mix of small values and
        // money up to 500000 bears on the size comparison.
        seat.putInt("seat", s)
            .putInt("userId", 1000 + s)
            .putInt("money", 125000 * (s + 1))
            .putInt("level", 10 + s);
        seat.putInt("score", -150 * s).putInt("tricks", s).putBool("isBot", s == 3);
        seat.putUtfString("name", "Oyuncu " + std::to_string(s) + " Şahin");
        seat.putUtfString("fbAvatar",
                          "https://graph.example/" + std::to_string(1000 + s) + "/picture?type=large");
        seats.addObject(std::move(seat));
    }
    game.putArray("players", std::move(seats));

    net::ServerArray scores;
    for (int g = 0; g < 20; ++g) scores.addIntArray({-50 * g, 25 * g, 0, -75});
    game.putArray("scores", std::move(scores));
    game.putIntArray("totals", {-1200, 300, -450, -900});
    game.putIntArray("contractsLeft", {1, 1, 0, 1, 1, 0, 1});
    return game;
}

// The room id (12 here) must be set: packMessage() dereferences it without a check.
net::Message snapshotMessage() {
    return net::Message{net::MessageKind::Response, "MODEL_UPDATED", 12,
                        net::ServerObject().putObject("game", kingSnapshot())};
}

// The message is built once before the loop, so only encoding is timed. clear() keeps the vector's
// capacity, which spares later passes the growth of the buffer.
void BM_Ours_Encode(benchmark::State& state) {
    const net::Message msg = snapshotMessage();
    std::vector<std::uint8_t> out;
    for (auto _ : state) {
        out.clear();
        net::encodeFrame(msg, out);
        benchmark::DoNotOptimize(out.data());
    }
    // Each pass encodes the same message, so the size left by the last one holds for all of them.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * out.size()));
    state.counters["bytes"] = static_cast<double>(out.size());
}
BENCHMARK(BM_Ours_Encode);

void BM_Ours_Decode(benchmark::State& state) {
    // Encoding happens once, outside the timed loop. The decoded result is destroyed at the end of
    // each pass, so freeing the tree is part of the measured time.
    const auto frame = net::encodeFrame(snapshotMessage());
    for (auto _ : state) {
        auto m = net::decodeFrame(frame);
        benchmark::DoNotOptimize(m);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * frame.size()));
}
BENCHMARK(BM_Ours_Decode);

#ifdef KING_HAVE_MSGPACK
// The same tree in MessagePack: objects as maps, arrays as arrays, an int array as an array of ints.
void packValue(msgpack::packer<msgpack::sbuffer>& pk, const net::Value& v);

// Recurses with packValue() through nested objects. The map header states the number of pairs up
// front, so each entry must then write exactly one key and one value.
void packObject(msgpack::packer<msgpack::sbuffer>& pk, const net::ServerObject& o) {
    pk.pack_map(static_cast<std::uint32_t>(o.size()));
    for (const auto& e : o) {
        pk.pack_str(static_cast<std::uint32_t>(e.key.size()));
        pk.pack_str_body(e.key.data(), static_cast<std::uint32_t>(e.key.size()));
        packValue(pk, e.value);
    }
}

// The C++ type asked of as<>() must match the tag of its case, because the result is dereferenced
// unchecked. A new value type needs a case here: the enclosing header has already counted the
// element, and writing nothing for it would shift everything after it.
void packValue(msgpack::packer<msgpack::sbuffer>& pk, const net::Value& v) {
    switch (v.type()) {
        case net::ValueType::Bool:
            pk.pack(*v.as<bool>());
            break;
        case net::ValueType::Int:
            pk.pack(*v.as<std::int32_t>());
            break;
        case net::ValueType::Long:
            pk.pack(*v.as<std::int64_t>());
            break;
        case net::ValueType::Double:
            pk.pack(*v.as<double>());
            break;
        case net::ValueType::Utf: {
            const auto& s = *v.as<std::string>();
            pk.pack_str(static_cast<std::uint32_t>(s.size()));
            pk.pack_str_body(s.data(), static_cast<std::uint32_t>(s.size()));
            break;
        }
        // Each int gets its own shortest form. The totals {-1200, 300, -450, -900} take 3 bytes
        // apiece plus 1 for the array header, 13 bytes together.
        case net::ValueType::IntArray: {
            const auto& a = *v.as<std::vector<std::int32_t>>();
            pk.pack_array(static_cast<std::uint32_t>(a.size()));
            for (auto i : a) pk.pack(i);
            break;
        }
        case net::ValueType::Object:
            packObject(pk, *v.as<net::ServerObject>());
            break;
        case net::ValueType::Array: {
            const auto& a = *v.as<net::ServerArray>();
            pk.pack_array(static_cast<std::uint32_t>(a.size()));
            for (const auto& e : a) packValue(pk, e);
            break;
        }
    }
}

// The same envelope: kind, command, room, params.
void packMessage(msgpack::packer<msgpack::sbuffer>& pk, const net::Message& msg) {
    // The header promises four values; the map written by packObject() counts as one. Adding a
    // field to the envelope means raising this number too.
    pk.pack_array(4);
    pk.pack(static_cast<int>(msg.kind));
    pk.pack(msg.command);
    pk.pack(*msg.roomId);
    packObject(pk, msg.params);
}

// Starts from a new buffer on every call, so BM_Msgpack_Encode pays for its allocation and growth
// in each pass, unlike the paired measurement below, which reuses one.
msgpack::sbuffer packSnapshot(const net::Message& msg) {
    msgpack::sbuffer buf;
    msgpack::packer<msgpack::sbuffer> pk(buf);
    packMessage(pk, msg);
    return buf;
}

void BM_Msgpack_Encode(benchmark::State& state) {
    const net::Message msg = snapshotMessage();
    std::size_t size = 0;
    for (auto _ : state) {
        auto buf = packSnapshot(msg);
        // The buffer dies with each pass, so its size is saved here for the counters after the
        // loop.
        size = buf.size();
        benchmark::DoNotOptimize(buf.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
    state.counters["bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_Msgpack_Encode);

void BM_Msgpack_Decode(benchmark::State& state) {
    const auto buf = packSnapshot(snapshotMessage());
    for (auto _ : state) {
        // The handle owns the memory of the unpacked objects and releases it at the end of the
        // pass, so this loop times the freeing too, as the decode loop for our format does.
        msgpack::object_handle oh = msgpack::unpack(buf.data(), buf.size());
        benchmark::DoNotOptimize(oh.get());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * buf.size()));
}
BENCHMARK(BM_Msgpack_Decode);
#endif

#ifdef KING_HAVE_MSGPACK
// The ratio is measured apart from the reports above: batches of ours and MessagePack's encode and
// decode alternate, so both see the same load on a shared machine, and the best batch of each
// counts. Both encoders reuse their output buffer, as a connection does.
struct Paired {
    // The times start far above any real one, so the first batch replaces them through std::min.
    double oursEncode = 1e300, oursDecode = 1e300, theirsEncode = 1e300, theirsDecode = 1e300;
    std::size_t oursBytes = 0, theirsBytes = 0;
};

// Each round times one batch of all four operations, and each result is seconds per single
// operation from that operation's fastest batch.
Paired pairedTimes(int rounds, int batch) {
    const net::Message msg = snapshotMessage();
    std::vector<std::uint8_t> out;
    net::encodeFrame(msg, out);
    // A copy is needed: the encode batches clear and rewrite `out`, while the decode batches need
    // an unchanged frame.
    const std::vector<std::uint8_t> frame = out;
    msgpack::sbuffer buf;
    const msgpack::sbuffer packed = packSnapshot(msg);
    Paired best;
    best.oursBytes = frame.size();
    best.theirsBytes = packed.size();
    // Reads the clock once around the whole batch and divides by its length, which spreads the
    // clock's own cost over the calls. Taking the minimum drops batches slowed by other load or by
    // the first growth of a buffer.
    auto timed = [&](double& slot, auto&& body) {
        auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < batch; ++i) body();
        double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / batch;
        slot = std::min(slot, t);
    };
    for (int r = 0; r < rounds; ++r) {
        timed(best.oursEncode, [&] {
            out.clear();
            net::encodeFrame(msg, out);
            benchmark::DoNotOptimize(out.data());
        });
        timed(best.theirsEncode, [&] {
            buf.clear();
            msgpack::packer<msgpack::sbuffer> pk(buf);
            packMessage(pk, msg);
            benchmark::DoNotOptimize(buf.data());
        });
        timed(best.oursDecode, [&] {
            auto m = net::decodeFrame(frame);
            benchmark::DoNotOptimize(m);
        });
        timed(best.theirsDecode, [&] {
            msgpack::object_handle oh = msgpack::unpack(packed.data(), packed.size());
            benchmark::DoNotOptimize(oh.get());
        });
    }
    return best;
}
#endif

}  // namespace

int main(int argc, char** argv) {
    bool checkRatio = false;
    std::vector<char*> args;
    // Our own flag is taken out before the benchmark library parses the rest. The loop starts at 0
    // because the program name must stay first.
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--check-ratio") == 0)
            checkRatio = true;
        else
            args.push_back(argv[i]);
    }
    int n = static_cast<int>(args.size());
    benchmark::Initialize(&n, args.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

#ifdef KING_HAVE_MSGPACK
    // Runs after the registered benchmarks and whatever filter they were given: 200 rounds of 50
    // make 10,000 runs of each operation.
    Paired t = pairedTimes(200, 50);
    std::cout << "best of 200 batches, ns: ours encode " << t.oursEncode * 1e9 << ", decode "
              << t.oursDecode * 1e9 << "; msgpack encode " << t.theirsEncode * 1e9 << ", decode "
              << t.theirsDecode * 1e9 << "\n";
    // Summing first lets a slower encode be offset by a faster decode: 3 + 4 against 4 + 4 gives
    // 0.875, which passes.
    const double ratio = (t.oursEncode + t.oursDecode) / (t.theirsEncode + t.theirsDecode);
    const double sizeRatio = static_cast<double>(t.oursBytes) / static_cast<double>(t.theirsBytes);
    // Ours is the whole frame (version and length included); MessagePack's has no framing at all.
    std::cout << "snapshot bytes: ours " << t.oursBytes << " (whole frame), msgpack " << t.theirsBytes
              << "\n";
    std::cout << "ours/msgpack size ratio: " << sizeRatio
              << (sizeRatio <= 1.0 ? " (within 1.0)" : " (OVER 1.0)") << "\n";
    std::cout << "ours/msgpack (encode+decode) time ratio: " << ratio
              << (ratio <= 1.0 ? " (within 1.0)" : " (OVER 1.0)") << "\n";
    // Without --check-ratio the ratios are only printed and the status is 0. A ratio of exactly
    // 1.0 passes.
    return checkRatio && (ratio > 1.0 || sizeRatio > 1.0) ? 1 : 0;
#else
    // With nothing to compare against, the status is 0 even under --check-ratio.
    std::cout << "MessagePack half skipped: msgpack-cxx not found\n";
    return 0;
#endif
}
