// The server's one random source. Deals, mini-game outcomes and every other draw that decides
// money come from the operating system's CSPRNG (through OpenSSL), so no outcome can be foretold
// from earlier ones; a fixed seed switches to a replayable generator for tests.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace server {

class Random {
public:
    using result_type = std::uint64_t;

    Random() = default;  // draws from OpenSSL's RAND_bytes
    explicit Random(std::uint64_t seed) : seeded_(std::in_place, seed) {}
    // A copy would hand out the same buffered values twice.
    Random(const Random&) = delete;
    Random& operator=(const Random&) = delete;

    bool seeded() const { return seeded_.has_value(); }

    std::uint64_t next();
    int uniform(int lo, int hi);  // inclusive bounds
    double unit();                // [0, 1)
    bool chance(double p) { return unit() < p; }
    // Index drawn with the given relative weights; -1 when every weight is 0 or the list is empty.
    int weighted(const std::vector<int>& weights);

    // A uniform random bit generator, so the standard distributions can draw from it.
    static constexpr result_type min() { return 0; }
    static constexpr result_type max() { return std::numeric_limits<result_type>::max(); }
    result_type operator()() { return next(); }

private:
    // One RAND_bytes call per 64 draws: the call's cost is mostly fixed.
    static constexpr std::size_t kBufferWords = 64;

    void refill();

    std::optional<std::mt19937_64> seeded_;
    std::array<std::uint64_t, kBufferWords> buffer_{};
    std::size_t used_ = kBufferWords;
};

// 128 bits from the CSPRNG as 32 lower-case hex characters (device ids); throws when the CSPRNG fails.
std::string randomHexId();
// SHA-256 of the text as 64 lower-case hex characters.
std::string sha256Hex(const std::string& text);

}  // namespace server
