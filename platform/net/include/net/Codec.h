// The game-server wire format (docs/protocol.md): one Message per length-prefixed frame, and an
// incremental decoder that is fed raw socket bytes and hands back messages or a clear error.
// Shared by the client (ServerClient) and the server; no I/O here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "net/ServerObject.h"

namespace net {

// What a frame is for. The numbers are the wire values; never renumber.
enum class MessageKind : std::uint8_t {
    Login = 1,              // c->s: command = zone; params: userName, password, params (object)
    LoginOk = 2,            // s->c: params: user {id, name}, data (object)
    LoginError = 3,         // s->c: params: message, code (int, optional)
    Logout = 4,             // c->s: leaves the zone, keeps the connection
    LogoutOk = 5,           // s->c: the zone was left
    ZoneRequest = 6,        // c->s: extension request to the zone; command + params
    RoomRequest = 7,        // c->s: extension request to a room; command + params + room id
    Response = 8,           // s->c: extension reply or push; command + params, room id for room traffic
    PublicMessage = 9,      // both: room id; params: message, params (object); s->c adds sender {id, name}
    RoomJoined = 10,        // s->c: params: room {id, name, group, users [...]}
    LeaveRoom = 11,         // c->s: room id
    AdminMessage = 12,      // s->c: params: message
    BuddyListInit = 13,     // s->c: params: buddies [{name, isOnline, variables}]
    BuddyAdded = 14,        // s->c: params: buddy {name, isOnline, variables}
    BuddyOnlineState = 15,  // s->c: params: buddy {...}, isItMe (bool)
    Ping = 16,              // both: the peer answers with Pong
    Pong = 17,              // both
    RoomLeft = 18,          // s->c: room id; the room was left
};

const char* kindName(MessageKind kind);
bool isKnownKind(std::uint8_t raw);

struct Message {
    MessageKind kind = MessageKind::Response;
    std::string command;
    std::optional<std::int32_t> roomId;
    ServerObject params;

    bool operator==(const Message& o) const {
        return kind == o.kind && command == o.command && roomId == o.roomId && params == o.params;
    }
};

struct CodecLimits {
    static constexpr std::size_t kDefaultMaxFrame = 1u << 20;  // 1 MiB of payload
    static constexpr std::size_t kDefaultMaxDepth = 32;        // the frame's own object is depth 1

    std::size_t maxFrameBytes = kDefaultMaxFrame;
    std::size_t maxDepth = kDefaultMaxDepth;
};

// The first byte of every frame. Peers of another version are refused at the first frame.
inline constexpr std::uint8_t kProtocolVersion = 2;
// Version byte and the longest length varint.
inline constexpr std::size_t kMaxFrameHeaderBytes = 1 + 5;

// Appends one complete frame (header included) to `out`. Fails, leaving `out` as it was,
// when a string is not valid UTF-8, the nesting is too deep or the payload exceeds the limit.
bool encodeFrame(const Message& msg, std::vector<std::uint8_t>& out, std::string* error = nullptr,
                 const CodecLimits& limits = {});
// Convenience form; throws std::invalid_argument on the failures above.
std::vector<std::uint8_t> encodeFrame(const Message& msg, const CodecLimits& limits = {});

struct DecodeError {
    std::string reason;
};

// Decodes one frame payload (the bytes after the frame header).
std::optional<Message> decodePayload(std::span<const std::uint8_t> payload, DecodeError* error = nullptr,
                                     const CodecLimits& limits = {});
// Decodes exactly one whole frame (header included), as encodeFrame wrote it.
std::optional<Message> decodeFrame(std::span<const std::uint8_t> frame, DecodeError* error = nullptr,
                                   const CodecLimits& limits = {});

// The binary ServerObject body alone (count + entries), as inside a payload; for tools and fuzzing.
void encodeObject(const ServerObject& obj, std::vector<std::uint8_t>& out);
std::optional<ServerObject> decodeObject(std::span<const std::uint8_t> bytes, DecodeError* error = nullptr,
                                         const CodecLimits& limits = {});

// Incremental frame decoder: feed() it whatever the socket delivered, then call next() until it
// says NeedMore. A BadMessage is one dropped frame (the stream goes on); BrokenFraming is final:
// the frame header itself is unusable (another protocol version, a length over the limit) and the
// connection must be closed.
class FrameDecoder {
public:
    enum class Status { NeedMore, Message, BadMessage, BrokenFraming };
    struct Result {
        Status status = Status::NeedMore;
        net::Message message;  // valid when status == Message
        std::string error;     // set for BadMessage and BrokenFraming
    };

    explicit FrameDecoder(CodecLimits limits = {}) : limits_(limits) {}

    void feed(std::span<const std::uint8_t> bytes);
    void feed(const void* data, std::size_t n) {
        feed(std::span<const std::uint8_t>(static_cast<const std::uint8_t*>(data), n));
    }
    Result next();

    bool broken() const { return broken_; }
    std::size_t buffered() const { return buf_.size() - pos_; }
    // The memory its buffer holds, which may be more than what is buffered.
    std::size_t held() const { return buf_.capacity(); }
    void reset();

    // What the buffer may keep once a frame is out; the room a larger frame took is given back.
    static constexpr std::size_t kKeptBytes = 16 * 1024;

private:
    CodecLimits limits_;
    std::vector<std::uint8_t> buf_;
    std::size_t pos_ = 0;
    bool broken_ = false;
    std::string brokenReason_;
};

// UTF-8 check used by the codec: refuses overlong forms, surrogates, code points above U+10FFFF
// and bad or missing continuation bytes.
bool isValidUtf8(std::string_view s);

}  // namespace net
