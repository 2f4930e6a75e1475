// The server's one random source: seeded from the operating system's CSPRNG, or from a fixed seed
// in tests so outcomes can be replayed.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace server {

class Random {
public:
    Random();  // seeded from OpenSSL's RAND_bytes
    explicit Random(std::uint64_t seed) : engine_(seed) {}

    std::uint64_t next() { return engine_(); }
    int uniform(int lo, int hi);  // inclusive bounds
    double unit();                // [0, 1)
    bool chance(double p) { return unit() < p; }
    // Index drawn with the given relative weights; -1 when every weight is 0 or the list is empty.
    int weighted(const std::vector<int>& weights);

private:
    std::mt19937_64 engine_;
};

// 128 bits from the CSPRNG as 32 lower-case hex characters (device ids); throws when the CSPRNG fails.
std::string randomHexId();
// SHA-256 of the text as 64 lower-case hex characters.
std::string sha256Hex(const std::string& text);

}  // namespace server
