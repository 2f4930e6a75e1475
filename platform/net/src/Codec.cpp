/*
 * Turns messages and typed objects into bytes and back. On the way out, encodeFrame drives a
 * Writer through encodeEntries and encodeValue, which call each other for nested containers, and
 * then puts the header in front of the finished payload. On the way in, FrameDecoder collects
 * stream bytes, readFrameHeader finds where a frame ends, and decodePayload runs a Reader over the
 * payload; decodeFrame does the same for a single whole frame. Writer and Reader touch bytes
 * unchecked once a bulk check has passed, so that check must come first. Failures travel up as
 * false, with the reason kept in the shared state. Both directions use the same tags and limits
 * and have to change together.
 */
#include "net/Codec.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <stdexcept>

#include "ObjectImpl.h"

namespace net {

namespace {

// The one header flag in use. decodePayload refuses a payload with any other bit set, so a peer
// must know a new flag before it is sent.
constexpr std::uint8_t kFlagRoom = 0x01;
constexpr std::size_t kMaxCommandBytes = 1024;
// The largest value that fits the 16-bit varint Reader::object accepts as a key length. Such a
// varint takes at most three bytes, which is the 3 in the reservation made by encodeEntries.
constexpr std::size_t kMaxKeyBytes = 0xFFFF;

// Value tags (docs/protocol.md). Small ints, counts and lengths ride in the tag itself.
constexpr std::uint8_t kTagFixObject = 0x80;  // + entry count 0..15
constexpr std::uint8_t kTagFixArray = 0x90;   // + element count 0..15
constexpr std::uint8_t kTagFixUtf = 0xA0;     // + byte length 0..31
constexpr std::uint8_t kTagFalse = 0xC0;
constexpr std::uint8_t kTagTrue = 0xC1;
constexpr std::uint8_t kTagInt = 0xC2;
constexpr std::uint8_t kTagLong = 0xC3;
constexpr std::uint8_t kTagDouble = 0xC4;
constexpr std::uint8_t kTagUtf = 0xC5;
constexpr std::uint8_t kTagIntArray = 0xC6;
constexpr std::uint8_t kTagObject = 0xC7;
constexpr std::uint8_t kTagArray = 0xC8;
constexpr std::uint8_t kTagNegFixInt = 0xE0;  // ints -32..-1
constexpr std::int32_t kFixIntMax = 0x7F;
constexpr std::int32_t kNegFixIntMin = -32;
// Bounded by the gap to the next tag: 0x80 + 15 is 0x8F, while a count of 16 would give 0x90 and
// read back as an empty array. The string limit of 31 ends at 0xBF for the same reason.
constexpr std::size_t kFixCountMax = 15;
constexpr std::size_t kFixUtfMax = 31;

// Smallest encodings, used to bound counts by the bytes that are left before reserving anything.
constexpr std::size_t kMinEntryBytes = 1 + 1;  // key length (empty key), one-byte value
constexpr std::size_t kMinElementBytes = 1;    // one-byte value
constexpr std::size_t kMinIntBytes = 1;        // one varint byte

// Folds the sign into the lowest bit so that small negative numbers stay short as varints: 0, -1,
// 1, -2 become 0, 1, 2, 3. The shift is done unsigned because the top bit may be lost; the
// arithmetic shift by 31 gives all ones for a negative value and zero otherwise.
constexpr std::uint32_t zigzag32(std::int32_t v) {
    return (static_cast<std::uint32_t>(v) << 1) ^ static_cast<std::uint32_t>(v >> 31);
}
constexpr std::uint64_t zigzag64(std::int64_t v) {
    return (static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63);
}
// Undoes zigzag32. The term ~(n & 1) + 1 is an unsigned negation, all ones for odd n and zero for
// even n: 3 gives 1 ^ 0xFFFFFFFF, which is -2.
constexpr std::int32_t unzigzag32(std::uint32_t n) {
    return static_cast<std::int32_t>((n >> 1) ^ (~(n & 1) + 1));
}
constexpr std::int64_t unzigzag64(std::uint64_t n) {
    return static_cast<std::int64_t>((n >> 1) ^ (~(n & 1) + 1));
}
// Must agree with putVarint byte for byte, since encodeFrame uses it to decide how far to move the
// payload before the length is written. 127 takes one byte, 128 takes two, and zero still takes
// one.
constexpr std::size_t varintSize(std::uint64_t v) {
    std::size_t n = 1;
    while (v >= 0x80) {
        v >>= 7;
        ++n;
    }
    return n;
}

// Writes v as a varint at p; returns the end.
inline std::uint8_t* putVarint(std::uint8_t* p, std::uint64_t v) {
    // Seven bits per byte, lowest group first, with the high bit set on each byte but the last.
    // 300 is written as 0xAC 0x02. The cast drops the bits above the low byte, so no mask is
    // needed.
    while (v >= 0x80) {
        *p++ = static_cast<std::uint8_t>(v | 0x80);
        v >>= 7;
    }
    *p++ = static_cast<std::uint8_t>(v);
    return p;
}

// The word-at-a-time key checks read the first bytes of a key as the low bytes of a word.
static_assert(std::endian::native == std::endian::little);

// Fixed-size loads and stores compile to plain moves; a call to memcpy costs more than the copy
// for the short keys and strings that make up most of a frame.
inline std::uint64_t load8(const void* p) {
    // Going through memcpy keeps the load legal at any alignment; the caller guarantees eight
    // readable bytes.
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}
inline std::uint32_t load4(const void* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// Bytes 0..16 of `p` OR-ed together, from at most two overlapping loads; n must be <= 16.
inline std::uint64_t orBytesShort(const unsigned char* p, std::size_t n) {
    // The two loads overlap when n is not a full 8 or 16: for n = 11 they cover bytes 0..7 and
    // 3..10. Only the OR of the bytes matters here, so reading some of them twice does no harm.
    if (n >= 8) return load8(p) | load8(p + n - 8);
    if (n >= 4) return load4(p) | load4(p + n - 4);
    if (n == 0) return 0;
    // For one to three bytes these indexes cover everything: 0,0,0 for n = 1, then 0,1,1 and
    // 0,1,2.
    return p[0] | p[n / 2] | p[n - 1];
}

// Short ASCII strings (most keys) are checked inline.
inline bool quickUtf8(std::string_view s) {
    // A clear high bit in every byte means pure ASCII, which is valid UTF-8. Longer strings and
    // those with a high bit set take the full check, so the shortcut never rejects anything by
    // itself.
    if (s.size() <= 16 &&
        !(orBytesShort(reinterpret_cast<const unsigned char*>(s.data()), s.size()) & 0x8080808080808080ull))
        return true;
    return isValidUtf8(s);
}

// Copies n bytes; short copies stay inline.
inline void copyBytes(std::uint8_t* d, const void* src, std::size_t n) {
    const auto* s = static_cast<const std::uint8_t*>(src);
    if (n <= 16) {
        // Both copies stay inside the n bytes, overlapping in the middle: n = 11 copies 0..7 and
        // then 3..10. Source and destination must be separate buffers.
        if (n >= 8) {
            std::memcpy(d, s, 8);
            std::memcpy(d + n - 8, s + n - 8, 8);
        } else if (n >= 4) {
            std::memcpy(d, s, 4);
            std::memcpy(d + n - 4, s + n - 4, 4);
        } else if (n > 0) {
            d[0] = s[0];
            d[n / 2] = s[n / 2];
            d[n - 1] = s[n - 1];
        }
        return;
    }
    std::memcpy(d, s, n);
}

// One bit of a 64-bit mask per key, so that the duplicate-key scan runs only when two keys of an
// object share a bit.
inline std::uint64_t keyBit(std::string_view k) {
    // Length, first, middle and last byte are enough for a cheap filter. Different keys may share
    // a bit, which costs a scan in Reader::object, but equal keys always give the same bit, and
    // the duplicate check rests on that. An empty key has no bytes to look at and gets bit 0.
    const std::size_t n = k.size();
    const unsigned h = n == 0 ? 0u
                              : static_cast<unsigned>(n) * 7u + static_cast<unsigned char>(k[0]) * 3u +
                                    static_cast<unsigned char>(k[n - 1]) +
                                    static_cast<unsigned char>(k[n / 2]) * 5u;
    return std::uint64_t{1} << (h & 63);
}

// --- writing --------------------------------------------------------------------------------

// Writes through a cursor into a buffer grown ahead of it; finish() trims the slack. Callers
// reserve room with ensure() and then write without checks.
class Writer {
public:
    // Starts at the end of what `out` already holds, so encoding appends. Until finish() runs, the
    // vector is longer than the data written to it.
    explicit Writer(std::vector<std::uint8_t>& out) : out_(out), pos_(out.size()) { grow(256); }

    void ensure(std::size_t n) {
        // pos_ never passes cap_ as long as callers reserve first, so the unsigned subtraction
        // cannot wrap.
        if (cap_ - pos_ < n) [[unlikely]]
            grow(n);
    }
    void u8(std::uint8_t v) { base_[pos_++] = v; }
    // The cursor is kept as an index, not a pointer, because grow() may move the buffer;
    // putVarint's end pointer is turned back into an index at once.
    void varint(std::uint64_t v) { pos_ = static_cast<std::size_t>(putVarint(base_ + pos_, v) - base_); }
    void u64(std::uint64_t v) {
        std::uint8_t* b = base_ + pos_;
        // Most significant byte first, whatever the host order; Reader::u64 reads it back the same
        // way.
        for (int i = 7; i >= 0; --i) b[7 - i] = static_cast<std::uint8_t>(v >> (8 * i));
        pos_ += 8;
    }
    void raw(const void* p, std::size_t n) {
        copyBytes(base_ + pos_, p, n);
        pos_ += n;
    }
    // A tag that carries a small count, or the general tag and a varint count.
    void counted(std::uint8_t fixTag, std::size_t fixMax, std::uint8_t tag, std::size_t count) {
        // With the string tag, a length of 5 becomes the single byte 0xA5, while 40 becomes 0xC5
        // 0x28. The caller needs room for the tag and up to five count bytes.
        if (count <= fixMax) {
            u8(static_cast<std::uint8_t>(fixTag + count));
        } else {
            u8(tag);
            varint(count);
        }
    }
    std::size_t size() const { return pos_; }
    // The pointer is good only until the next ensure(), which may reallocate.
    std::uint8_t* at(std::size_t pos) { return base_ + pos; }
    void finish() { out_.resize(pos_); }

private:
    [[gnu::noinline]] void grow(std::size_t n) {
        // At least doubling keeps the total copying in proportion to the output, and the extra
        // 1024 bytes spare small frames repeated growth. base_ and cap_ must be refreshed here,
        // because resize() may have moved the storage.
        out_.resize(std::max(out_.size() * 2, pos_ + n + 1024));
        base_ = out_.data();
        cap_ = out_.size();
    }

    std::vector<std::uint8_t>& out_;
    std::uint8_t* base_ = nullptr;
    std::size_t pos_;
    std::size_t cap_ = 0;
};

// Tag plus the largest scalar body (a ten-byte varint).
constexpr std::size_t kMaxScalarBytes = 1 + 10;

// Shared by one whole encoding run. The step that fails sets `error` and returns false, and the
// callers above pass the false on without touching it; bytes already written stay in the buffer
// for the caller to cut off.
struct EncodeState {
    Writer w;
    std::size_t maxDepth;
    std::string error;
};

// Declared ahead because encodeEntries and encodeValue call each other.
bool encodeValue(EncodeState& st, const Value& v, std::size_t depth);

bool checkString(EncodeState& st, const std::string& s, const char* what) {
    // Lengths are read back as 32-bit varints, so a longer string could not be decoded. The same
    // bound is what makes five bytes enough for the length.
    if (s.size() > 0xFFFFFFFFu) {
        st.error = std::string(what) + " is too long";
        return false;
    }
    if (!quickUtf8(s)) {
        st.error = std::string(what) + " is not valid UTF-8";
        return false;
    }
    return true;
}

bool writeUtf(EncodeState& st, const std::string& s) {
    if (!checkString(st, s, "string")) return false;
    // Reserves tag, longest length and the bytes themselves. The caller's scalar reservation does
    // not cover string contents.
    st.w.ensure(1 + 5 + s.size());
    st.w.counted(kTagFixUtf, kFixUtfMax, kTagUtf, s.size());
    st.w.raw(s.data(), s.size());
    return true;
}

bool tooDeep(EncodeState& st, std::size_t depth) {
    // The outermost object is at depth 1, so a limit of 1 allows scalars and int arrays in it but
    // no nested object or array.
    if (depth <= st.maxDepth) return false;
    st.error = "nesting deeper than " + std::to_string(st.maxDepth);
    return true;
}

// The entries of an object; its count is written by the caller.
bool encodeEntries(EncodeState& st, std::span<const ServerObject::Entry> entries, std::size_t depth) {
    for (const auto& e : entries) {
        // Keys are held to the reader's rules here, so that an object with a bad key fails on the
        // sending side. Duplicates need no check, as a ServerObject replaces the value under an
        // existing key.
        if (e.key.size() > kMaxKeyBytes) {
            st.error = "key longer than 65535 bytes";
            return false;
        }
        if (!quickUtf8(e.key)) {
            st.error = "key is not valid UTF-8";
            return false;
        }
        // Key, tag and the largest scalar in one reservation.
        st.w.ensure(3 + e.key.size() + kMaxScalarBytes);
        st.w.varint(e.key.size());
        st.w.raw(e.key.data(), e.key.size());
        // The reservation above is made anew for every entry, since a nested value may have used
        // up all the room there was.
        if (!encodeValue(st, e.value, depth)) return false;
    }
    return true;
}

// `depth` is the depth of the container holding v. The caller has reserved kMaxScalarBytes.
bool encodeValue(EncodeState& st, const Value& v, std::size_t depth) {
    switch (v.type()) {
        case ValueType::Bool:
            st.w.u8(*v.as<bool>() ? kTagTrue : kTagFalse);
            return true;
        case ValueType::Int: {
            const std::int32_t i = *v.as<std::int32_t>();
            // Ints from -32 to 127 fit in the tag: 5 is 0x05, and -5 is 0xE0 + 27 = 0xFB. Others
            // take the tag and a zigzag varint, so 128 is sent as 0xC2 0x80 0x02.
            if (i >= 0 && i <= kFixIntMax) {
                st.w.u8(static_cast<std::uint8_t>(i));
            } else if (i < 0 && i >= kNegFixIntMin) {
                st.w.u8(static_cast<std::uint8_t>(kTagNegFixInt + (i - kNegFixIntMin)));
            } else {
                st.w.u8(kTagInt);
                st.w.varint(zigzag32(i));
            }
            return true;
        }
        // Longs have no short form: the tag is what tells them from ints, so even a long 0 takes
        // two bytes and comes back as a long.
        case ValueType::Long:
            st.w.u8(kTagLong);
            st.w.varint(zigzag64(*v.as<std::int64_t>()));
            return true;
        case ValueType::Double:
            st.w.u8(kTagDouble);
            // Sends the exact bit pattern, so negative zero and NaN survive the trip.
            st.w.u64(std::bit_cast<std::uint64_t>(*v.as<double>()));
            return true;
        case ValueType::Utf:
            return writeUtf(st, *v.as<std::string>());
        case ValueType::IntArray: {
            const auto& a = *v.as<std::vector<std::int32_t>>();
            // Worst case of five bytes per element, reserved once so that the loop can write
            // unchecked.
            st.w.ensure(1 + 5 + 5 * a.size());
            st.w.u8(kTagIntArray);
            st.w.varint(a.size());
            for (auto i : a) st.w.varint(zigzag32(i));
            return true;
        }
        case ValueType::Object: {
            const auto entries = detail::ObjectAccess::entries(*v.as<ServerObject>());
            // Checked before the tag is written and before going down a level, which also bounds
            // the recursion. The tag and count fit in the scalar room the caller reserved.
            if (tooDeep(st, depth + 1)) return false;
            st.w.counted(kTagFixObject, kFixCountMax, kTagObject, entries.size());
            return encodeEntries(st, entries, depth + 1);
        }
        case ValueType::Array: {
            const auto items = detail::ObjectAccess::items(*v.as<ServerArray>());
            if (tooDeep(st, depth + 1)) return false;
            st.w.counted(kTagFixArray, kFixCountMax, kTagArray, items.size());
            for (const auto& e : items) {
                // Elements have no key, so each needs its own scalar reservation; the previous
                // element may have consumed the earlier one.
                st.w.ensure(kMaxScalarBytes);
                if (!encodeValue(st, e, depth + 1)) return false;
            }
            return true;
        }
    }
    // Reached only if the type matches none of the cases above.
    st.error = "unknown value type";
    return false;
}

// An object without a tag (a message's params, encodeObject): count, then entries.
bool encodeObjectBody(EncodeState& st, const ServerObject& obj, std::size_t depth) {
    if (tooDeep(st, depth)) return false;
    const auto entries = detail::ObjectAccess::entries(obj);
    // Room for the count alone; encodeEntries reserves for each entry itself.
    st.w.ensure(5);
    st.w.varint(entries.size());
    return encodeEntries(st, entries, depth);
}

// --- reading --------------------------------------------------------------------------------

class Reader {
public:
    // Reads straight from the caller's bytes, which must stay in place while the reader is in use.
    // Keys and strings are copied into the result, so the decoded values do not depend on the
    // input afterwards.
    Reader(std::span<const std::uint8_t> b, std::size_t maxDepth)
        : p_(b.data()), end_(b.data() + b.size()), maxDepth_(maxDepth) {}

    std::size_t left() const { return static_cast<std::size_t>(end_ - p_); }
    bool fail(std::string why) {
        // Keeps the first reason, the one closest to the cause. Returning false lets callers write
        // `return fail(...)`.
        if (error.empty()) error = std::move(why);
        return false;
    }
    bool need(std::size_t n, const char* what) {
        if (left() >= n) [[likely]]
            return true;
        return truncated(what);
    }
    [[gnu::noinline, gnu::cold]] bool truncated(const char* what) {
        return fail(std::string("truncated ") + what);
    }
    static bool utf8(std::string_view s) { return quickUtf8(s); }
    // Keys are short: compare inline rather than through memcmp.
    static bool sameKey(const std::string& a, std::string_view b) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < b.size(); ++i) {
            if (a[i] != b[i]) return false;
        }
        return true;
    }
    // No bounds check, here or in u64(): need() must have passed for the bytes first.
    std::uint8_t u8() { return *p_++; }
    std::uint64_t u64() {
        std::uint64_t v = 0;
        for (int i = 0; i < 8; ++i) v = (v << 8) | p_[i];
        p_ += 8;
        return v;
    }

    // An unsigned varint of at most `bits` bits in its shortest form. Most are one byte.
    [[gnu::always_inline]] bool varint(std::uint64_t& out, unsigned bits, const char* what) {
        if (p_ < end_ && *p_ < 0x80) [[likely]] {
            out = *p_++;
            return true;
        }
        // Two bytes carry 14 bits at most, which fits the smallest width in use (16), so `bits`
        // need not be looked at. A second byte of zero is left to longVarint, which rejects it as
        // an overlong form.
        if (end_ - p_ >= 2 && p_[1] < 0x80 && p_[1] != 0) {
            out = (p_[0] & 0x7Fu) | (std::uint64_t{p_[1]} << 7);
            p_ += 2;
            return true;
        }
        return longVarint(out, bits, what);
    }
    [[gnu::always_inline]] bool varint32(std::uint32_t& out, const char* what) {
        std::uint64_t v;
        if (!varint(v, 32, what)) return false;
        out = static_cast<std::uint32_t>(v);
        return true;
    }
    [[gnu::noinline]] bool longVarint(std::uint64_t& out, unsigned bits, const char* what) {
        std::uint64_t v = 0;
        for (unsigned shift = 0;; shift += 7) {
            if (p_ == end_) return truncated(what);
            // Stops a run of continuation bytes at the width asked for: a 32-bit value ends after
            // five bytes, a 64-bit one after ten.
            if (shift >= bits) return fail(std::string(what) + " is too large");
            const std::uint8_t b = *p_++;
            const std::uint64_t group = b & 0x7F;
            // The last group may hold only the bits that are left. For 32 bits the fifth group
            // starts at shift 28 and has room for four, so a group of 0x10 or more is refused
            // instead of losing its top bits.
            if (shift > 0 && (group >> (bits - shift < 7 ? bits - shift : 7)) != 0)
                return fail(std::string(what) + " is too large");
            v |= group << shift;
            if (!(b & 0x80)) {
                // A final zero group adds nothing: 0x85 0x00 would be a second spelling of 5.
                // Refusing it leaves one encoding per number.
                if (b == 0 && shift > 0) return fail(std::string(what) + " is not in its shortest form");
                out = v;
                return true;
            }
        }
    }

    bool object(ServerObject& out, std::size_t count, std::size_t depth) {
        if (depth > maxDepth_) return fail("nesting deeper than " + std::to_string(maxDepth_));
        // An entry takes at least two bytes, so ten remaining bytes can hold five entries at most.
        // Without this a tiny frame could claim billions of entries and have reserve() ask for the
        // memory.
        if (count > left() / kMinEntryBytes) return fail("object count larger than the frame");
        if (count == 0) return true;
        // Filled in place: the decoder is the hot path of every reply.
        auto& impl = detail::ObjectAccess::fresh(out);
        auto& entries = impl.entries;
        entries.reserve(count);
        // Small objects look for duplicates entry by entry with the `seen` mask; larger ones leave
        // it to rebuildIndex() after the loop, which saves scanning a long list for each key.
        const bool small = count <= detail::kIndexThreshold;
        std::uint64_t seen = 0;
        for (std::size_t i = 0; i < count; ++i) {
            std::uint64_t klen;
            if (!varint(klen, 16, "key length")) return false;
            // Must come before the key view is used, since the checks below read its bytes.
            if (left() < klen) return fail("key length exceeds the frame");
            std::string_view key(reinterpret_cast<const char*>(p_), klen);
            std::uint64_t bit;
            if (klen <= 8) [[likely]] {
                // Most keys fit one word: check and hash it whole. (Any key of up to 8 bytes is
                // hashed this way, so equal keys always get the same bit.)
                std::uint64_t w = 0;
                // With eight bytes left, one load suffices and the mask drops those past the key:
                // for length 3 the shift is 40, leaving 0xFFFFFF. Length 0 is handled apart
                // because a shift by 64 is undefined. Near the end of the input only klen bytes
                // may be read.
                if (left() >= 8) [[likely]]
                    w = load8(p_) & (klen ? ~std::uint64_t{0} >> (64 - 8 * klen) : 0);
                else
                    std::memcpy(&w, p_, klen);
                if (w & 0x8080808080808080ull) {
                    if (!isValidUtf8(key)) return fail("key is not valid UTF-8");
                }
                // The multiplication mixes the word and the shift by 58 keeps the top six bits, a
                // number from 0 to 63 that picks the bit. Only equality matters: two keys of
                // different length may collide, and the scan below settles it.
                bit = std::uint64_t{1} << (((w + klen) * 0x9E3779B97F4A7C15ull) >> 58);
            } else {
                if (!utf8(key)) return fail("key is not valid UTF-8");
                bit = keyBit(key);
            }
            if (small && (seen & bit)) {
                // A shared bit is only a hint; the keys themselves decide.
                for (const auto& e : entries) {
                    if (sameKey(e.key, key)) return fail("duplicate key \"" + std::string(key) + "\"");
                }
            }
            seen |= bit;
            // Moves on to the value. `key` still points at the input, so `make` can copy it into
            // the entry when value() calls it.
            p_ += klen;
            auto make = [&](auto&&... args) -> Value& {
                return entries.emplace_back(key, std::forward<decltype(args)>(args)...).value;
            };
            if (!value(make, depth)) return false;
        }
        // Builds the lookup index for a large object and reports a repeated key by returning
        // false.
        if (!small && !impl.rebuildIndex()) return fail("duplicate key");
        return true;
    }

    // An object without a tag: its count, then its entries.
    bool objectBody(ServerObject& out, std::size_t depth) {
        std::uint32_t count;
        if (!varint32(count, "object count")) return false;
        return object(out, count, depth);
    }

    bool array(ServerArray& out, std::size_t count, std::size_t depth) {
        if (depth > maxDepth_) return fail("nesting deeper than " + std::to_string(maxDepth_));
        if (count > left() / kMinElementBytes) return fail("array count larger than the frame");
        if (count == 0) return true;
        auto& items = detail::ObjectAccess::fresh(out).items;
        // Reserving the full count keeps the slots from moving while they are filled.
        items.reserve(count);
        auto make = [&](auto&&... args) -> Value& {
            return items.emplace_back(std::forward<decltype(args)>(args)...);
        };
        for (std::size_t i = 0; i < count; ++i) {
            if (!value(make, depth)) return false;
        }
        return true;
    }

    bool str(std::size_t len, std::string& out, const char* what) {
        if (left() < len) return fail(std::string(what) + " length exceeds the frame");
        std::string_view sv(reinterpret_cast<const char*>(p_), len);
        if (!utf8(sv)) return fail(std::string(what) + " is not valid UTF-8");
        // The bytes are checked in the input first, so `out` is untouched on failure.
        out.assign(sv);
        p_ += len;
        return true;
    }

    template <class Make>
    bool utf(Make& make, std::size_t len) {
        if (left() < len) return fail("string length exceeds the frame");
        std::string_view sv(reinterpret_cast<const char*>(p_), len);
        if (!utf8(sv)) return fail("string is not valid UTF-8");
        p_ += len;
        // Index 4 is the string alternative of Value::Storage. The indexes used with `make` follow
        // the order of that variant, and reordering it would change the types decoded here.
        make(std::in_place_index<4>, sv);
        return true;
    }

    // `make(args...)` constructs the value in its final place (an entry or an array slot) with
    // std::in_place_index args, so nothing is built twice. `depth` is the depth of the container.
    template <class Make>
    bool value(Make& make, std::size_t depth) {
        using std::in_place_index;
        if (!need(1, "value tag")) return false;
        const std::uint8_t tag = u8();
        if (tag <= kFixIntMax) [[likely]] {
            make(in_place_index<1>, static_cast<std::int32_t>(tag));
            return true;
        }
        // Inverse of the writer's offset: 0xFB - 0xE0 is 27, and 27 - 32 is -5.
        if (tag >= kTagNegFixInt) {
            make(in_place_index<1>, static_cast<std::int32_t>(tag - kTagNegFixInt) + kNegFixIntMin);
            return true;
        }
        // Tags up to 0x7F are gone by now, so this can only be 0x80..0x8F and the subtraction
        // yields 0..15. The empty container is built first and filled through the reference, one
        // level deeper.
        if (tag < kTagFixArray)
            return object(std::get<6>(make(in_place_index<6>).v), tag - kTagFixObject, depth + 1);
        if (tag < kTagFixUtf)
            return array(std::get<7>(make(in_place_index<7>).v), tag - kTagFixArray, depth + 1);
        // What is left below 0xC0 is a short string, with a length of 0 to 31.
        if (tag < kTagFalse) return utf(make, tag - kTagFixUtf);
        std::uint64_t n;
        switch (tag) {
            case kTagFalse:
            case kTagTrue:
                make(in_place_index<0>, tag == kTagTrue);
                return true;
            case kTagInt:
                if (!varint(n, 32, "int")) return false;
                make(in_place_index<1>, unzigzag32(static_cast<std::uint32_t>(n)));
                return true;
            case kTagLong:
                if (!varint(n, 64, "long")) return false;
                make(in_place_index<2>, unzigzag64(n));
                return true;
            case kTagDouble:
                if (!need(8, "double")) return false;
                make(in_place_index<3>, std::bit_cast<double>(u64()));
                return true;
            case kTagUtf:
                if (!varint(n, 32, "string length")) return false;
                return utf(make, n);
            case kTagIntArray: {
                if (!varint(n, 32, "int array count")) return false;
                // Each element takes at least one byte, so the array allocated next is never
                // larger than four bytes per byte of input left.
                if (n > left() / kMinIntBytes) return fail("int array count larger than the frame");
                // Creates n zeros in place, then overwrites them one by one.
                auto& a = std::get<5>(make(in_place_index<5>, static_cast<std::size_t>(n)).v);
                for (auto& x : a) {
                    std::uint32_t z;
                    if (!varint32(z, "int array element")) return false;
                    x = unzigzag32(z);
                }
                return true;
            }
            case kTagObject:
                // The general tags are accepted for small counts as well, though the writer uses
                // them only above the short limit.
                if (!varint(n, 32, "object count")) return false;
                return object(std::get<6>(make(in_place_index<6>).v), n, depth + 1);
            case kTagArray:
                if (!varint(n, 32, "array count")) return false;
                return array(std::get<7>(make(in_place_index<7>).v), n, depth + 1);
            default:
                break;
        }
        return fail("unknown value tag " + std::to_string(tag));
    }

    std::string error;

private:
    const std::uint8_t* p_;
    const std::uint8_t* end_;
    std::size_t maxDepth_;
};

// Reads a frame header from `bytes`: the version byte and the payload length. Returns the header
// size, 0 when more bytes are needed, or -1 with `reason` set when the header is unusable.
std::ptrdiff_t readFrameHeader(std::span<const std::uint8_t> bytes, std::size_t maxFrame, std::size_t& length,
                               std::string& reason) {
    // Zero asks for more input and is not an error; FrameDecoder::next waits on it, while
    // decodeFrame treats it as a mismatch.
    if (bytes.empty()) return 0;
    if (bytes[0] != kProtocolVersion) {
        reason = "peer speaks protocol version " + std::to_string(bytes[0]) + ", this side speaks " +
                 std::to_string(kProtocolVersion);
        if (bytes[0] == 0) reason += " (a version 1 peer starts its frames with 0)";
        return -1;
    }
    std::uint64_t v = 0;
    for (std::size_t i = 1; i < kMaxFrameHeaderBytes; ++i) {
        if (i >= bytes.size()) return 0;
        const std::uint8_t b = bytes[i];
        v |= static_cast<std::uint64_t>(b & 0x7F) << (7 * (i - 1));
        // Tested after each byte, so an oversized length is refused as soon as its partial value
        // passes the limit, without waiting for the rest of it.
        if (v > maxFrame) {
            reason = "frame length exceeds the limit of " + std::to_string(maxFrame) + " bytes";
            return -1;
        }
        if (!(b & 0x80)) {
            // A lone zero byte is a proper length of 0; a zero after a continuation byte is
            // padding.
            if (b == 0 && i > 1) {
                reason = "frame length is not in its shortest form";
                return -1;
            }
            length = static_cast<std::size_t>(v);
            // Version byte plus the length bytes: for a 300-byte payload the length is 0xAC 0x02,
            // it ends at i = 2 and the header size is 3.
            return static_cast<std::ptrdiff_t>(i + 1);
        }
    }
    reason = "frame length is too large";
    return -1;
}

}  // namespace

const char* kindName(MessageKind kind) {
    switch (kind) {
        case MessageKind::Login:
            return "login";
        case MessageKind::LoginOk:
            return "loginOk";
        case MessageKind::LoginError:
            return "loginError";
        case MessageKind::Logout:
            return "logout";
        case MessageKind::LogoutOk:
            return "logoutOk";
        case MessageKind::ZoneRequest:
            return "zoneRequest";
        case MessageKind::RoomRequest:
            return "roomRequest";
        case MessageKind::Response:
            return "response";
        case MessageKind::PublicMessage:
            return "publicMessage";
        case MessageKind::RoomJoined:
            return "roomJoined";
        case MessageKind::LeaveRoom:
            return "leaveRoom";
        case MessageKind::AdminMessage:
            return "adminMessage";
        case MessageKind::BuddyListInit:
            return "buddyListInit";
        case MessageKind::BuddyAdded:
            return "buddyAdded";
        case MessageKind::BuddyOnlineState:
            return "buddyOnlineState";
        case MessageKind::Ping:
            return "ping";
        case MessageKind::Pong:
            return "pong";
        case MessageKind::RoomLeft:
            return "roomLeft";
    }
    // For a value outside the enumerators.
    return "?";
}

bool isKnownKind(std::uint8_t raw) {
    // decodePayload relies on this before casting the raw byte. The test is a plain range, so a
    // kind numbered past RoomLeft is refused until the upper bound is moved.
    return raw >= static_cast<std::uint8_t>(MessageKind::Login) &&
           raw <= static_cast<std::uint8_t>(MessageKind::RoomLeft);
}

bool isValidUtf8(std::string_view s) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const auto* end = p + s.size();
    while (p < end) {
        // ASCII runs are the common case: skip eight bytes at a time.
        while (end - p >= 8) {
            std::uint64_t w;
            std::memcpy(&w, p, 8);
            // Some byte in this word is not ASCII. The code below steps to it byte by byte, and
            // the outer loop goes back to whole words after it.
            if (w & 0x8080808080808080ull) break;
            p += 8;
        }
        if (p >= end) break;
        unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        std::size_t n;
        std::uint32_t cp;
        // The lead byte gives the number of continuation bytes and the top bits of the code point.
        // E2 82 AC starts with 2, then becomes 0x82 and finally 0x20AC.
        if (c >= 0xC2 && c <= 0xDF) {
            n = 1;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            n = 2;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            n = 3;
            cp = c & 0x07;
        } else {
            return false;  // continuation byte first, 0xC0/0xC1 overlong lead, or above U+10FFFF
        }
        // The sequence needs n + 1 bytes, lead included; a string cut off inside a character is
        // invalid.
        if (static_cast<std::size_t>(end - p) <= n) return false;
        for (std::size_t i = 1; i <= n; ++i) {
            if ((p[i] & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (p[i] & 0x3F);
        }
        // Rejects characters spelled longer than needed, such as E0 80 80, and values beyond
        // U+10FFFF, which a lead byte of F4 can still reach. Overlong two-byte forms are already
        // excluded by the lead byte range.
        if (n == 2 && cp < 0x800) return false;
        if (n == 3 && (cp < 0x10000 || cp > 0x10FFFF)) return false;
        // Surrogates are not characters in UTF-8, even though their three-byte pattern is well
        // formed.
        if (cp >= 0xD800 && cp <= 0xDFFF) return false;
        p += n + 1;
    }
    return true;
}

bool encodeFrame(const Message& msg, std::vector<std::uint8_t>& out, std::string* error,
                 const CodecLimits& limits) {
    // Frames are appended, so several can be gathered in one buffer. On failure the buffer is cut
    // back to this size and earlier frames stay whole.
    const std::size_t start = out.size();
    auto failWith = [&](std::string why) {
        out.resize(start);
        if (error) *error = std::move(why);
        return false;
    };
    if (msg.command.size() > kMaxCommandBytes) return failWith("command name longer than 1024 bytes");

    // The payload is written after room for the longest length; the length goes in front once
    // it is known and the payload moves up to meet it.
    EncodeState st{Writer(out), limits.maxDepth, {}};
    // Covers the header room, kind and flags, room id, command length and command, which are then
    // written without further checks.
    st.w.ensure(kMaxFrameHeaderBytes + 2 + 5 + 5 + msg.command.size());
    st.w.raw("\0\0\0\0\0\0", kMaxFrameHeaderBytes);
    const std::size_t body = st.w.size();
    st.w.u8(static_cast<std::uint8_t>(msg.kind));
    st.w.u8(msg.roomId ? kFlagRoom : 0);
    // Zigzag keeps a negative room id within five bytes.
    if (msg.roomId) st.w.varint(zigzag32(*msg.roomId));
    if (!checkString(st, msg.command, "command name")) return failWith(st.error);
    st.w.varint(msg.command.size());
    st.w.raw(msg.command.data(), msg.command.size());
    if (!encodeObjectBody(st, msg.params, 1)) return failWith(st.error);

    // Counts kind, flags, room id, command and params, but not the header; the limit and the
    // length on the wire both refer to this number.
    const std::size_t payload = st.w.size() - body;
    if (payload > limits.maxFrameBytes) {
        return failWith("frame of " + std::to_string(payload) + " bytes exceeds the limit of " +
                        std::to_string(limits.maxFrameBytes));
    }
    // The real header is usually shorter than the room held for it. A 300-byte payload needs 3
    // bytes, so it moves down by kMaxFrameHeaderBytes - 3 to sit right behind its header. Old and
    // new place overlap, hence memmove.
    const std::size_t header = 1 + varintSize(payload);
    const std::size_t shift = kMaxFrameHeaderBytes - header;
    if (shift) std::memmove(st.w.at(body - shift), st.w.at(body), payload);
    std::uint8_t* h = st.w.at(start);
    *h++ = kProtocolVersion;
    putVarint(h, payload);
    st.w.finish();
    // Drops the bytes left over at the end after the payload moved down.
    out.resize(start + header + payload);
    return true;
}

std::vector<std::uint8_t> encodeFrame(const Message& msg, const CodecLimits& limits) {
    std::vector<std::uint8_t> out;
    std::string error;
    // Meant for callers without an error path: what the other overload reports as false becomes an
    // exception here.
    if (!encodeFrame(msg, out, &error, limits))
        throw std::invalid_argument("cannot encode message: " + error);
    return out;
}

void encodeObject(const ServerObject& obj, std::vector<std::uint8_t>& out) {
    // No depth limit here: this form is for tools; decodeObject applies the limits.
    EncodeState st{Writer(out), static_cast<std::size_t>(-1), {}};
    encodeObjectBody(st, obj, 1);
    st.w.finish();
}

std::optional<ServerObject> decodeObject(std::span<const std::uint8_t> bytes, DecodeError* error,
                                         const CodecLimits& limits) {
    Reader r(bytes, limits.maxDepth);
    ServerObject obj;
    bool ok = r.objectBody(obj, 1);
    // The object has to fill the input exactly, so leftover bytes count as an error and not as the
    // start of something else.
    if (ok && r.left() != 0) ok = r.fail(std::to_string(r.left()) + " trailing bytes after the object");
    if (!ok) {
        if (error) error->reason = r.error;
        return std::nullopt;
    }
    return obj;
}

std::optional<Message> decodePayload(std::span<const std::uint8_t> payload, DecodeError* error,
                                     const CodecLimits& limits) {
    Reader r(payload, limits.maxDepth);
    Message msg;
    auto bad = [&]() -> std::optional<Message> {
        if (error) error->reason = r.error;
        return std::nullopt;
    };
    // Covers the two unchecked u8() calls for kind and flags.
    if (!r.need(2, "header")) return bad();
    std::uint8_t kind = r.u8();
    if (!isKnownKind(kind)) {
        r.fail("unknown message kind " + std::to_string(kind));
        return bad();
    }
    msg.kind = static_cast<MessageKind>(kind);
    std::uint8_t flags = r.u8();
    // An unknown flag could mean extra fields this side cannot place, so the message is refused
    // rather than misread.
    if (flags & ~kFlagRoom) {
        r.fail("unknown header flags");
        return bad();
    }
    if (flags & kFlagRoom) {
        std::uint32_t room;
        if (!r.varint32(room, "room id")) return bad();
        msg.roomId = unzigzag32(room);
    }
    std::uint32_t clen;
    if (!r.varint32(clen, "command length")) return bad();
    // Tested before the bytes are looked at, with the same limit encodeFrame applies.
    if (clen > kMaxCommandBytes) {
        r.fail("command name longer than 1024 bytes");
        return bad();
    }
    if (!r.str(clen, msg.command, "command name")) return bad();
    if (!r.objectBody(msg.params, 1)) return bad();
    if (r.left() != 0) {
        r.fail(std::to_string(r.left()) + " trailing bytes after the message");
        return bad();
    }
    return msg;
}

std::optional<Message> decodeFrame(std::span<const std::uint8_t> frame, DecodeError* error,
                                   const CodecLimits& limits) {
    std::size_t length = 0;
    std::string reason;
    const std::ptrdiff_t header = readFrameHeader(frame, limits.maxFrameBytes, length, reason);
    // Requires exactly one frame: a short header, missing payload or extra bytes all fail. The
    // size subtraction runs only for a positive header, which is never larger than the frame.
    if (header <= 0 || frame.size() - static_cast<std::size_t>(header) != length) {
        if (error) {
            error->reason =
                header < 0 ? reason
                           : "frame of " + std::to_string(frame.size()) + " bytes does not match its header";
        }
        return std::nullopt;
    }
    return decodePayload(frame.subspan(static_cast<std::size_t>(header)), error, limits);
}

void FrameDecoder::feed(std::span<const std::uint8_t> bytes) {
    // Once framing is broken there is no telling where the next frame starts, so further input is
    // dropped until reset().
    if (broken_ || bytes.empty()) return;
    // Consumed bytes are removed only when they make up about half of the buffer. Each move then
    // shifts roughly no more than was consumed, so many small frames do not cause a move each.
    if (pos_ > 0 && pos_ >= buf_.size() / 2) {
        buf_.erase(buf_.begin(), buf_.begin() + static_cast<std::ptrdiff_t>(pos_));
        pos_ = 0;
    }
    buf_.insert(buf_.end(), bytes.begin(), bytes.end());
}

FrameDecoder::Result FrameDecoder::next() {
    Result res;
    // The broken state lasts: every later call gives the same reason until reset().
    if (broken_) {
        res.status = Status::BrokenFraming;
        res.error = brokenReason_;
        return res;
    }
    std::size_t len = 0;
    const std::ptrdiff_t header =
        readFrameHeader(std::span(buf_).subspan(pos_), limits_.maxFrameBytes, len, brokenReason_);
    if (header < 0) {
        broken_ = true;
        // Swapping with an empty vector gives the memory back, which clear() would not do.
        std::vector<std::uint8_t>().swap(buf_);
        pos_ = 0;
        res.status = Status::BrokenFraming;
        res.error = brokenReason_;
        return res;
    }
    // The frame is not complete yet. Nothing is consumed, and the next call reads the header again
    // once more bytes have been fed.
    if (header == 0 || buffered() - static_cast<std::size_t>(header) < len) return res;
    // Points into buf_, so decoding has to finish before the buffer is trimmed below. The decoded
    // message holds its own copies.
    std::span<const std::uint8_t> payload(buf_.data() + pos_ + header, len);
    DecodeError err;
    auto msg = decodePayload(payload, &err, limits_);
    // Advances even when the payload was bad. The header told where the frame ends, so a
    // BadMessage costs only that frame and the next call goes on with the following one.
    pos_ += static_cast<std::size_t>(header) + len;
    // With nothing left over, the buffer is emptied without moving bytes and keeps its capacity
    // for the next feed().
    if (pos_ == buf_.size()) {
        buf_.clear();
        pos_ = 0;
    }
    if (buf_.capacity() > kKeptBytes && buffered() <= kKeptBytes) {
        // One large frame is no reason to hold its room for as long as the connection lasts.
        std::vector<std::uint8_t> rest(buf_.begin() + static_cast<std::ptrdiff_t>(pos_), buf_.end());
        buf_.swap(rest);
        pos_ = 0;
    }
    if (msg) {
        res.status = Status::Message;
        res.message = std::move(*msg);
    } else {
        res.status = Status::BadMessage;
        res.error = err.reason;
    }
    return res;
}

void FrameDecoder::reset() {
    // Drops half-received bytes along with their storage, so that the first byte fed next is taken
    // as the start of a frame.
    std::vector<std::uint8_t>().swap(buf_);
    pos_ = 0;
    broken_ = false;
    brokenReason_.clear();
}

}  // namespace net
