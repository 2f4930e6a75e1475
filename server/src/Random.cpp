/*
 * Supplies random numbers, random ids and SHA-256 hex text. Draws come from a buffer filled by
 * OpenSSL's generator, or from the seeded engine when one is set, which makes them repeatable. The
 * ranged and weighted draws pass *this to the standard distributions. A failing random source
 * throws.
 */
#include "server/Random.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <stdexcept>

namespace server {

namespace {
std::string hex(const unsigned char* p, std::size_t n) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    out.reserve(n * 2);
    for (std::size_t i = 0; i < n; ++i) {
        out.push_back(digits[p[i] >> 4]);
        out.push_back(digits[p[i] & 15]);
    }
    return out;
}

}  // namespace

void Random::refill() {
    if (RAND_bytes(reinterpret_cast<unsigned char*>(buffer_.data()), static_cast<int>(sizeof(buffer_))) != 1)
        throw std::runtime_error("the system's random source failed");
    used_ = 0;
}

std::uint64_t Random::next() {
    if (seeded_) return (*seeded_)();
    // used_ counts the words handed out, so at kBufferWords the buffer is spent.
    if (used_ == kBufferWords) refill();
    const std::uint64_t v = buffer_[used_];
    buffer_[used_++] = 0;  // a drawn value is not left lying in memory
    return v;
}

int Random::uniform(int lo, int hi) {
    // The distribution requires lo <= hi, so an empty range gives lo.
    if (hi <= lo) return lo;
    return std::uniform_int_distribution<int>(lo, hi)(*this);
}

double Random::unit() {
    return std::uniform_real_distribution<double>(0.0, 1.0)(*this);
}

// Negative weights count as zero; with no positive weight the result is -1. For {3, 0, 2} the
// total is 5, and a pick of 3 passes the first entry, becomes 0 and lands on index 2.
int Random::weighted(const std::vector<int>& weights) {
    long long total = 0;
    for (int w : weights) total += w > 0 ? w : 0;
    if (total <= 0) return -1;
    long long pick = std::uniform_int_distribution<long long>(0, total - 1)(*this);
    for (std::size_t i = 0; i < weights.size(); ++i) {
        if (weights[i] <= 0) continue;
        if (pick < weights[i]) return static_cast<int>(i);
        pick -= weights[i];
    }
    return -1;
}

std::string randomHexId() {
    unsigned char b[16];
    if (RAND_bytes(b, sizeof b) != 1) throw std::runtime_error("the system's random source failed");
    return hex(b, sizeof b);
}

std::string sha256Hex(const std::string& text) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (EVP_Digest(text.data(), text.size(), md, &len, EVP_sha256(), nullptr) != 1) {
        throw std::runtime_error("SHA-256 failed");
    }
    return hex(md, len);
}

}  // namespace server
