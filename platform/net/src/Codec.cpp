#include "net/Codec.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <stdexcept>

#include "ObjectImpl.h"

namespace net {

namespace {

constexpr std::uint8_t kFlagRoom = 0x01;
constexpr std::size_t kMaxCommandBytes = 1024;
constexpr std::size_t kMaxKeyBytes = 0xFFFF;

// Smallest encodings, used to bound counts by the bytes that are left before reserving anything.
constexpr std::size_t kMinEntryBytes = 2 + 1 + 1;  // key length, tag, bool
constexpr std::size_t kMinElementBytes = 1 + 1;    // tag, bool

// Short ASCII strings (most keys) are checked inline.
inline bool quickUtf8(std::string_view s) {
    if (s.size() <= 16) {
        unsigned char any = 0;
        for (char c : s) any |= static_cast<unsigned char>(c);
        if (any < 0x80) return true;
    }
    return isValidUtf8(s);
}

// --- writing --------------------------------------------------------------------------------

// Writes through a cursor into a buffer grown ahead of it; finish() trims the slack. Callers
// reserve room with ensure() and then write without checks.
class Writer {
public:
    explicit Writer(std::vector<std::uint8_t>& out) : out_(out), pos_(out.size()) { grow(256); }

    void ensure(std::size_t n) {
        if (cap_ - pos_ < n) [[unlikely]]
            grow(n);
    }
    void u8(std::uint8_t v) { base_[pos_++] = v; }
    void u16(std::uint16_t v) {
        base_[pos_] = static_cast<std::uint8_t>(v >> 8);
        base_[pos_ + 1] = static_cast<std::uint8_t>(v);
        pos_ += 2;
    }
    void u32(std::uint32_t v) {
        std::uint8_t* b = base_ + pos_;
        b[0] = static_cast<std::uint8_t>(v >> 24);
        b[1] = static_cast<std::uint8_t>(v >> 16);
        b[2] = static_cast<std::uint8_t>(v >> 8);
        b[3] = static_cast<std::uint8_t>(v);
        pos_ += 4;
    }
    void u64(std::uint64_t v) {
        u32(static_cast<std::uint32_t>(v >> 32));
        u32(static_cast<std::uint32_t>(v));
    }
    void raw(const void* p, std::size_t n) {
        if (n) std::memcpy(base_ + pos_, p, n);
        pos_ += n;
    }
    std::size_t size() const { return pos_; }
    void finish() { out_.resize(pos_); }

private:
    [[gnu::noinline]] void grow(std::size_t n) {
        out_.resize(std::max(out_.size() * 2, pos_ + n + 1024));
        base_ = out_.data();
        cap_ = out_.size();
    }

    std::vector<std::uint8_t>& out_;
    std::uint8_t* base_ = nullptr;
    std::size_t pos_;
    std::size_t cap_ = 0;
};

struct EncodeState {
    Writer w;
    std::size_t maxDepth;
    std::string error;
};

bool encodeValue(EncodeState& st, const Value& v, std::size_t depth);

bool writeString(EncodeState& st, const std::string& s, const char* what) {
    if (s.size() > 0xFFFFFFFFu) {
        st.error = std::string(what) + " is too long";
        return false;
    }
    if (!quickUtf8(s)) {
        st.error = std::string(what) + " is not valid UTF-8";
        return false;
    }
    st.w.ensure(4 + s.size());
    st.w.u32(static_cast<std::uint32_t>(s.size()));
    st.w.raw(s.data(), s.size());
    return true;
}

bool encodeObjectBody(EncodeState& st, const ServerObject& obj, std::size_t depth) {
    if (depth > st.maxDepth) {
        st.error = "nesting deeper than " + std::to_string(st.maxDepth);
        return false;
    }
    st.w.ensure(4);
    st.w.u32(static_cast<std::uint32_t>(obj.size()));
    for (const auto& e : obj) {
        if (e.key.size() > kMaxKeyBytes) {
            st.error = "key longer than 65535 bytes";
            return false;
        }
        if (!quickUtf8(e.key)) {
            st.error = "key is not valid UTF-8";
            return false;
        }
        // Key, tag and the largest scalar in one reservation.
        st.w.ensure(2 + e.key.size() + 1 + 8);
        st.w.u16(static_cast<std::uint16_t>(e.key.size()));
        st.w.raw(e.key.data(), e.key.size());
        if (!encodeValue(st, e.value, depth)) return false;
    }
    return true;
}

bool encodeArrayBody(EncodeState& st, const ServerArray& arr, std::size_t depth) {
    if (depth > st.maxDepth) {
        st.error = "nesting deeper than " + std::to_string(st.maxDepth);
        return false;
    }
    st.w.ensure(4);
    st.w.u32(static_cast<std::uint32_t>(arr.size()));
    for (const auto& v : arr) {
        st.w.ensure(1 + 8);
        if (!encodeValue(st, v, depth)) return false;
    }
    return true;
}

// `depth` is the depth of the container holding v. The caller has reserved 9 bytes (tag and the
// largest scalar).
bool encodeValue(EncodeState& st, const Value& v, std::size_t depth) {
    st.w.u8(static_cast<std::uint8_t>(v.type()));
    switch (v.type()) {
        case ValueType::Bool:
            st.w.u8(*v.as<bool>() ? 1 : 0);
            return true;
        case ValueType::Int:
            st.w.u32(static_cast<std::uint32_t>(*v.as<std::int32_t>()));
            return true;
        case ValueType::Long:
            st.w.u64(static_cast<std::uint64_t>(*v.as<std::int64_t>()));
            return true;
        case ValueType::Double:
            st.w.u64(std::bit_cast<std::uint64_t>(*v.as<double>()));
            return true;
        case ValueType::Utf:
            return writeString(st, *v.as<std::string>(), "string");
        case ValueType::IntArray: {
            const auto& a = *v.as<std::vector<std::int32_t>>();
            st.w.ensure(4 + 4 * a.size());
            st.w.u32(static_cast<std::uint32_t>(a.size()));
            for (auto i : a) st.w.u32(static_cast<std::uint32_t>(i));
            return true;
        }
        case ValueType::Object:
            return encodeObjectBody(st, *v.as<ServerObject>(), depth + 1);
        case ValueType::Array:
            return encodeArrayBody(st, *v.as<ServerArray>(), depth + 1);
    }
    st.error = "unknown value type";
    return false;
}

// --- reading --------------------------------------------------------------------------------

class Reader {
public:
    Reader(std::span<const std::uint8_t> b, std::size_t maxDepth)
        : p_(b.data()), end_(b.data() + b.size()), maxDepth_(maxDepth) {}

    std::size_t left() const { return static_cast<std::size_t>(end_ - p_); }
    bool fail(std::string why) {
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
    std::uint8_t u8() { return *p_++; }
    std::uint16_t u16() {
        std::uint16_t v = static_cast<std::uint16_t>((p_[0] << 8) | p_[1]);
        p_ += 2;
        return v;
    }
    std::uint32_t u32() {
        std::uint32_t v = (std::uint32_t(p_[0]) << 24) | (std::uint32_t(p_[1]) << 16) |
                          (std::uint32_t(p_[2]) << 8) | std::uint32_t(p_[3]);
        p_ += 4;
        return v;
    }
    std::uint64_t u64() {
        std::uint64_t v = 0;
        for (int i = 0; i < 8; ++i) v = (v << 8) | p_[i];
        p_ += 8;
        return v;
    }

    bool str(std::size_t len, std::string& out, const char* what) {
        if (left() < len) return fail(std::string(what) + " length exceeds the frame");
        std::string_view sv(reinterpret_cast<const char*>(p_), len);
        if (!utf8(sv)) return fail(std::string(what) + " is not valid UTF-8");
        out.assign(sv);
        p_ += len;
        return true;
    }

    bool object(ServerObject& out, std::size_t depth) {
        if (depth > maxDepth_) return fail("nesting deeper than " + std::to_string(maxDepth_));
        if (!need(4, "object count")) return false;
        std::uint32_t count = u32();
        if (count > left() / kMinEntryBytes) return fail("object count larger than the frame");
        if (count == 0) return true;
        // Filled in place: the decoder is the hot path of every reply.
        auto& impl = detail::ObjectAccess::fresh(out);
        auto& entries = impl.entries;
        entries.reserve(count);
        const bool small = count <= detail::kIndexThreshold;
        for (std::uint32_t i = 0; i < count; ++i) {
            if (!need(2, "key length")) return false;
            std::uint16_t klen = u16();
            if (left() < klen) return fail("key length exceeds the frame");
            std::string_view key(reinterpret_cast<const char*>(p_), klen);
            if (!utf8(key)) return fail("key is not valid UTF-8");
            if (small) {
                for (const auto& e : entries) {
                    if (sameKey(e.key, key)) return fail("duplicate key \"" + std::string(key) + "\"");
                }
            }
            p_ += klen;
            auto make = [&](auto&&... args) -> Value& {
                return entries.emplace_back(key, std::forward<decltype(args)>(args)...).value;
            };
            if (!value(make, depth)) return false;
        }
        if (!small && !impl.rebuildIndex()) return fail("duplicate key");
        return true;
    }

    bool array(ServerArray& out, std::size_t depth) {
        if (depth > maxDepth_) return fail("nesting deeper than " + std::to_string(maxDepth_));
        if (!need(4, "array count")) return false;
        std::uint32_t count = u32();
        if (count > left() / kMinElementBytes) return fail("array count larger than the frame");
        if (count == 0) return true;
        auto& items = detail::ObjectAccess::fresh(out).items;
        items.reserve(count);
        auto make = [&](auto&&... args) -> Value& {
            return items.emplace_back(std::forward<decltype(args)>(args)...);
        };
        for (std::uint32_t i = 0; i < count; ++i) {
            if (!value(make, depth)) return false;
        }
        return true;
    }

    // `make(args...)` constructs the value in its final place (an entry or an array slot) with
    // std::in_place_index args, so nothing is built twice.
    template <class Make>
    bool value(Make& make, std::size_t depth) {
        using std::in_place_index;
        if (!need(1, "value tag")) return false;
        std::uint8_t tag = u8();
        switch (static_cast<ValueType>(tag)) {
            case ValueType::Bool: {
                if (!need(1, "bool")) return false;
                std::uint8_t b = u8();
                if (b > 1) return fail("bool byte is neither 0 nor 1");
                make(in_place_index<0>, b == 1);
                return true;
            }
            case ValueType::Int:
                if (!need(4, "int")) return false;
                make(in_place_index<1>, static_cast<std::int32_t>(u32()));
                return true;
            case ValueType::Long:
                if (!need(8, "long")) return false;
                make(in_place_index<2>, static_cast<std::int64_t>(u64()));
                return true;
            case ValueType::Double:
                if (!need(8, "double")) return false;
                make(in_place_index<3>, std::bit_cast<double>(u64()));
                return true;
            case ValueType::Utf: {
                if (!need(4, "string length")) return false;
                std::uint32_t len = u32();
                if (left() < len) return fail("string length exceeds the frame");
                std::string_view sv(reinterpret_cast<const char*>(p_), len);
                if (!utf8(sv)) return fail("string is not valid UTF-8");
                p_ += len;
                make(in_place_index<4>, sv);
                return true;
            }
            case ValueType::IntArray: {
                if (!need(4, "int array count")) return false;
                std::uint32_t count = u32();
                if (count > left() / 4) return fail("int array count larger than the frame");
                auto& a = std::get<5>(make(in_place_index<5>, count).v);
                for (auto& x : a) x = static_cast<std::int32_t>(u32());
                return true;
            }
            case ValueType::Object:
                return object(std::get<6>(make(in_place_index<6>).v), depth + 1);
            case ValueType::Array:
                return array(std::get<7>(make(in_place_index<7>).v), depth + 1);
        }
        return fail("unknown value tag " + std::to_string(tag));
    }

    std::string error;

private:
    const std::uint8_t* p_;
    const std::uint8_t* end_;
    std::size_t maxDepth_;
};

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
    return "?";
}

bool isKnownKind(std::uint8_t raw) {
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
        if (static_cast<std::size_t>(end - p) <= n) return false;
        for (std::size_t i = 1; i <= n; ++i) {
            if ((p[i] & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (p[i] & 0x3F);
        }
        if (n == 2 && cp < 0x800) return false;
        if (n == 3 && (cp < 0x10000 || cp > 0x10FFFF)) return false;
        if (cp >= 0xD800 && cp <= 0xDFFF) return false;
        p += n + 1;
    }
    return true;
}

bool encodeFrame(const Message& msg, std::vector<std::uint8_t>& out, std::string* error,
                 const CodecLimits& limits) {
    const std::size_t start = out.size();
    auto failWith = [&](std::string why) {
        out.resize(start);
        if (error) *error = std::move(why);
        return false;
    };
    if (msg.command.size() > kMaxCommandBytes) return failWith("command name longer than 1024 bytes");

    EncodeState st{Writer(out), limits.maxDepth, {}};
    st.w.ensure(4 + 3 + 4);
    st.w.u32(0);  // length, patched below
    st.w.u8(kProtocolVersion);
    st.w.u8(static_cast<std::uint8_t>(msg.kind));
    st.w.u8(msg.roomId ? kFlagRoom : 0);
    if (msg.roomId) st.w.u32(static_cast<std::uint32_t>(*msg.roomId));
    if (!writeString(st, msg.command, "command name")) return failWith(st.error);
    if (!encodeObjectBody(st, msg.params, 1)) return failWith(st.error);
    st.w.finish();

    const std::size_t payload = out.size() - start - kFrameHeaderBytes;
    if (payload > limits.maxFrameBytes) {
        return failWith("frame of " + std::to_string(payload) + " bytes exceeds the limit of " +
                        std::to_string(limits.maxFrameBytes));
    }
    out[start] = static_cast<std::uint8_t>(payload >> 24);
    out[start + 1] = static_cast<std::uint8_t>(payload >> 16);
    out[start + 2] = static_cast<std::uint8_t>(payload >> 8);
    out[start + 3] = static_cast<std::uint8_t>(payload);
    return true;
}

std::vector<std::uint8_t> encodeFrame(const Message& msg, const CodecLimits& limits) {
    std::vector<std::uint8_t> out;
    std::string error;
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
    bool ok = r.object(obj, 1);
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
    if (!r.need(3, "header")) return bad();
    std::uint8_t version = r.u8();
    if (version != kProtocolVersion) {
        r.fail("unsupported protocol version " + std::to_string(version));
        return bad();
    }
    std::uint8_t kind = r.u8();
    if (!isKnownKind(kind)) {
        r.fail("unknown message kind " + std::to_string(kind));
        return bad();
    }
    msg.kind = static_cast<MessageKind>(kind);
    std::uint8_t flags = r.u8();
    if (flags & ~kFlagRoom) {
        r.fail("unknown header flags");
        return bad();
    }
    if (flags & kFlagRoom) {
        if (!r.need(4, "room id")) return bad();
        msg.roomId = static_cast<std::int32_t>(r.u32());
    }
    if (!r.need(4, "command length")) return bad();
    std::uint32_t clen = r.u32();
    if (clen > kMaxCommandBytes) {
        r.fail("command name longer than 1024 bytes");
        return bad();
    }
    if (!r.str(clen, msg.command, "command name")) return bad();
    if (!r.object(msg.params, 1)) return bad();
    if (r.left() != 0) {
        r.fail(std::to_string(r.left()) + " trailing bytes after the message");
        return bad();
    }
    return msg;
}

void FrameDecoder::feed(std::span<const std::uint8_t> bytes) {
    if (broken_ || bytes.empty()) return;
    if (pos_ > 0 && pos_ >= buf_.size() / 2) {
        buf_.erase(buf_.begin(), buf_.begin() + static_cast<std::ptrdiff_t>(pos_));
        pos_ = 0;
    }
    buf_.insert(buf_.end(), bytes.begin(), bytes.end());
}

FrameDecoder::Result FrameDecoder::next() {
    Result res;
    if (broken_) {
        res.status = Status::BrokenFraming;
        res.error = brokenReason_;
        return res;
    }
    if (buffered() < kFrameHeaderBytes) return res;
    const std::uint8_t* h = buf_.data() + pos_;
    std::size_t len = (std::size_t(h[0]) << 24) | (std::size_t(h[1]) << 16) | (std::size_t(h[2]) << 8) | h[3];
    if (len > limits_.maxFrameBytes) {
        broken_ = true;
        brokenReason_ = "frame length " + std::to_string(len) + " exceeds the limit of " +
                        std::to_string(limits_.maxFrameBytes) + " bytes";
        buf_.clear();
        pos_ = 0;
        res.status = Status::BrokenFraming;
        res.error = brokenReason_;
        return res;
    }
    if (buffered() - kFrameHeaderBytes < len) return res;
    std::span<const std::uint8_t> payload(buf_.data() + pos_ + kFrameHeaderBytes, len);
    DecodeError err;
    auto msg = decodePayload(payload, &err, limits_);
    pos_ += kFrameHeaderBytes + len;
    if (pos_ == buf_.size()) {
        buf_.clear();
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
    buf_.clear();
    pos_ = 0;
    broken_ = false;
    brokenReason_.clear();
}

}  // namespace net
