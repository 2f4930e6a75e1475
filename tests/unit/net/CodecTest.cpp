/*
 * Checks the binary wire format from both ends: messages are encoded and decoded back,
 * hand-written bytes are decoded, and streams are fed to FrameDecoder in pieces. Small builders
 * supply the bytes and the nested values, and tables of named cases run through parameterized
 * tests. Payload tests call decodePayload or decodeObject directly, while stream tests feed and
 * then call next() until it answers NeedMore. A message that cannot be decoded costs only its own
 * frame, but an unusable header stops the stream until reset(). The last part decodes the fuzzer's
 * seed files with the same decoder.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <random>

#include "net/Codec.h"
#include "net/TypedJson.h"

using namespace net;

namespace {

// The bytes after the frame header (version byte and length varint).
std::vector<std::uint8_t> payloadOf(const Message& m) {
    auto frame = encodeFrame(m);
    // Index 0 is the version byte, so the length varint starts at 1. The loop stops on its last
    // byte, the first one without the high bit, and the payload begins one past that. With a
    // length of 35 (0x23) it begins at index 2, with a length of 300 at index 3.
    std::size_t header = 1;
    while (frame[header] & 0x80) ++header;
    return std::vector<std::uint8_t>(frame.begin() + static_cast<std::ptrdiff_t>(header) + 1, frame.end());
}

Message zoneRequest(std::string cmd, ServerObject params = {}) {
    // The empty optional means the message has no room id, which is not the same as a room id of
    // 0.
    return Message{MessageKind::ZoneRequest, std::move(cmd), std::nullopt, std::move(params)};
}

// A payload written by hand: header for a zone request "X", then `body` as the params object.
std::vector<std::uint8_t> handPayload(std::vector<std::uint8_t> body) {
    // Kind, flags 0 (no room id), command length 1 and the command itself. The body must bring its
    // own entry count as its first byte; nothing here checks it, so malformed bodies pass through
    // unchanged.
    std::vector<std::uint8_t> p = {static_cast<std::uint8_t>(MessageKind::ZoneRequest), 0, 1, 'X'};
    p.insert(p.end(), body.begin(), body.end());
    return p;
}

// Object body with one entry "k" holding the raw value bytes.
std::vector<std::uint8_t> oneEntry(std::vector<std::uint8_t> value) {
    // Entry count 1, key length 1, the key. The value must start with its tag, so {0xC1} gives an
    // object whose "k" is true.
    std::vector<std::uint8_t> b = {1, 1, 'k'};
    b.insert(b.end(), value.begin(), value.end());
    return b;
}

}  // namespace

struct RoundTripCase {
    const char* name;
    Value value;
};
// GoogleTest finds this overload through the argument's type when it prints a parameter. Without
// it a failure would show the struct as raw bytes.
void PrintTo(const RoundTripCase& c, std::ostream* os) {
    *os << c.name;
}

class ValueRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

// Sends one value through encodeFrame and FrameDecoder rather than through the object codec alone,
// so the header, the room id and the key take part too.
TEST_P(ValueRoundTrip, DecodesToTheSameTypeAndValue) {
    ServerObject params;
    params.put("v", GetParam().value);
    Message m{MessageKind::Response, "CMD", 7, params};
    auto frame = encodeFrame(m);
    FrameDecoder d;
    d.feed(frame);
    auto r = d.next();
    ASSERT_EQ(r.status, FrameDecoder::Status::Message) << r.error;
    EXPECT_EQ(r.message, m);
    // Asks for the type by itself, so the check on it does not depend on what the equality of
    // messages takes into account.
    EXPECT_EQ(r.message.params.typeOf("v"), GetParam().value.type());
}

// Holds the number 1 both as an int and as a long, beside a string with a two-byte character, so a
// decoder that mixes up widths or counts characters instead of bytes gives a different object.
ServerObject nestedObject() {
    ServerObject inner;
    inner.putInt("a", 1).putUtfString("b", "çift").putLong("c", 1);
    ServerObject o;
    o.putObject("inner", inner).putBool("t", true);
    return o;
}

// The equal int and long stand next to each other because array elements have no key to tell them
// apart: only the tag does. The empty int array checks that a count of 0 is followed directly by
// the next element.
ServerArray mixedArray() {
    ServerArray a;
    a.addInt(1)
        .addLong(1)
        .addUtfString("x")
        .addObject(nestedObject())
        .addArray(ServerArray::ofStrings({"p", "q"}));
    a.addIntArray({}).addBool(false).addDouble(-0.25);
    return a;
}

// The keys k0, k1 and so on are distinct, so the object really has n entries. The round trip uses
// 16, one more than the 15 that an object's tag can hold.
ServerObject objectOf(int n) {
    ServerObject o;
    for (int i = 0; i < n; ++i) o.putInt("k" + std::to_string(i), i);
    return o;
}

// The elements run from 0 down to -(n - 1). For n = 16 the lowest is -15, still within the inline
// range, so each element takes one byte, and the size case "array16" counts on that.
ServerArray arrayOf(int n) {
    ServerArray a;
    for (int i = 0; i < n; ++i) a.addInt(-i);
    return a;
}

// Most of these values sit in pairs on either side of a change of encoding: 127 and 128, -32 and
// -33, strings of 31 and 32 bytes, arrays of 15 and 16 elements. The lambda turns each case's name
// into part of the test's name, so names must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    AllTypes, ValueRoundTrip,
    ::testing::Values(
        RoundTripCase{"boolTrue", Value(true)}, RoundTripCase{"boolFalse", Value(false)},
        RoundTripCase{"intMin", Value(std::numeric_limits<std::int32_t>::min())},
        RoundTripCase{"intMax", Value(std::numeric_limits<std::int32_t>::max())},
        RoundTripCase{"intLargestInline", Value(127)}, RoundTripCase{"intSmallestGeneral", Value(128)},
        RoundTripCase{"intSmallestInline", Value(-32)},
        RoundTripCase{"intLargestNegativeGeneral", Value(-33)},
        RoundTripCase{"longMin", Value(std::numeric_limits<std::int64_t>::min())},
        RoundTripCase{"longMax", Value(std::numeric_limits<std::int64_t>::max())},
        RoundTripCase{"longSmall", Value(std::int64_t{3})}, RoundTripCase{"double", Value(3.141592653589793)},
        RoundTripCase{"emptyString", Value(std::string())},
        RoundTripCase{"stringLongestInline", Value(std::string(31, 'a'))},
        RoundTripCase{"stringShortestGeneral", Value(std::string(32, 'a'))},
        RoundTripCase{"objectOf16", Value(objectOf(16))}, RoundTripCase{"arrayOf15", Value(arrayOf(15))},
        RoundTripCase{"arrayOf16", Value(arrayOf(16))},
        RoundTripCase{"multiByteString", Value(std::string("Şampiyon 🂡 ğü"))},
        RoundTripCase{"intArray", Value(std::vector<std::int32_t>{-1, 0, 52, 1 << 30, INT32_MIN, INT32_MAX})},
        RoundTripCase{"emptyIntArray", Value(std::vector<std::int32_t>{})},
        RoundTripCase{"object", Value(nestedObject())}, RoundTripCase{"emptyObject", Value(ServerObject())},
        RoundTripCase{"mixedArray", Value(mixedArray())},
        RoundTripCase{"arrayOfObjects", Value(ServerArray::ofObjects({nestedObject(), ServerObject()}))}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Codec, IntAndLongStayApart) {
    ServerObject o;
    o.putInt("i", 5).putLong("l", 5);
    // The lambda is called on the spot, and its vector lives until the end of the full expression,
    // long enough for decodeObject to read it.
    auto back = decodeObject([&] {
        std::vector<std::uint8_t> b;
        encodeObject(o, b);
        return b;
    }());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->typeOf("i"), ValueType::Int);
    EXPECT_EQ(back->typeOf("l"), ValueType::Long);
    // A getter of the wrong type answers 0 instead of converting, even though 5 would fit in both
    // types. tryGetLong tells that apart from a stored 0 by returning nothing.
    EXPECT_EQ(back->getLong("i"), 0);
    EXPECT_EQ(back->getInt("l"), 0);
    EXPECT_FALSE(back->tryGetLong("i"));
    EXPECT_EQ(back->getLong("l"), 5);
}

TEST(Codec, MatchesTheDocumentedExampleBytes) {
    ServerObject p;
    p.putInt("tier", 3);
    p.putInt("tier", 3).putLong("secs", -2).putUtfString("to", "Ay");
    auto frame = encodeFrame(zoneRequest("GET_GIFT_REQ", p));
    // The example in docs/protocol.md, byte for byte.
    std::vector<std::uint8_t> expected = {0x02, 0x23, 0x06, 0x00, 0x0c};
    for (char c : std::string("GET_GIFT_REQ")) expected.push_back(static_cast<std::uint8_t>(c));
    // The first 0x03 is the entry count. Then come "tier" with 3 held in the tag itself, "secs"
    // with the long tag 0xc3 and the zigzag form of -2, which is 3, and "to" with 0xa2, an inline
    // string of 2 bytes. The payload adds up to 2 + 13 + 1 + 6 + 7 + 6 = 35 bytes, the 0x23 in the
    // header.
    for (int b : std::initializer_list<int>{0x03, 0x04, 't',  'i',  'e',  'r', 0x03, 0x04, 's', 'e',
                                            'c',  's',  0xc3, 0x03, 0x02, 't', 'o',  0xa2, 'A', 'y'}) {
        expected.push_back(static_cast<std::uint8_t>(b));
    }
    EXPECT_EQ(frame, expected);
    EXPECT_EQ(decodeFrame(frame), zoneRequest("GET_GIFT_REQ", p));
}

TEST(Codec, RoomIdAndEmptyParamsSurvive) {
    // A negative room id has to come back with its sign.
    Message m{MessageKind::RoomRequest, "PLAY_CARD", -2, {}};
    auto back = decodePayload(payloadOf(m));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, m);
    Message zone = zoneRequest("X");
    back = decodePayload(payloadOf(zone));
    ASSERT_TRUE(back);
    EXPECT_FALSE(back->roomId);
}

struct MalformedCase {
    const char* name;
    std::vector<std::uint8_t> payload;
    // Only a fragment of the expected reason, so the rest of the wording may change without
    // breaking the case.
    const char* reasonPart;
};
void PrintTo(const MalformedCase& c, std::ostream* os) {
    *os << c.name;
}

class MalformedPayload : public ::testing::TestWithParam<MalformedCase> {};

// Comparing the reason shows that the input failed at the intended check and not at an earlier one
// that happens to refuse it as well.
TEST_P(MalformedPayload, IsRejectedWithAReason) {
    DecodeError err;
    auto m = decodePayload(GetParam().payload, &err);
    EXPECT_FALSE(m);
    EXPECT_NE(err.reason.find(GetParam().reasonPart), std::string::npos) << err.reason;
}

std::vector<std::uint8_t> depthBomb(int depth) {
    // params { "k": [ [ [ ... ] ] ] } with `depth` levels in total.
    std::vector<std::uint8_t> v(static_cast<std::size_t>(depth - 1), 0x91);
    // The innermost array is empty (0x90), and each 0x91 around it is an array of one element. A
    // depth of 32 gives 31 + 1 arrays, and params itself makes 33 levels. The depth must be at
    // least 1, or the size above would wrap around.
    v.push_back(0x90);
    return handPayload(oneEntry(v));
}

// Several cases miss a limit by the smallest step. The command length 0x81 0x08 is 1 + 8 * 128 =
// 1025, the key length 0x80 0x80 0x04 is 65536, and the int 0xFF four times and 0x1F needs 33
// bits. The value 0x85 0x00 is 5 written in two bytes where one is enough. The huge counts promise
// more elements than there are bytes left, so they have to be refused by comparing the count with
// the remaining input, before anything is reserved for them.
INSTANTIATE_TEST_SUITE_P(
    Cases, MalformedPayload,
    ::testing::Values(
        MalformedCase{"empty", {}, "truncated"}, MalformedCase{"unknownKind", {99, 0}, "kind"},
        MalformedCase{"unknownFlags", {6, 2}, "flags"},
        MalformedCase{"commandTooLong", {6, 0, 0x81, 0x08}, "1024"},
        MalformedCase{"invalidUtf8Command", {6, 0, 1, 0xC0, 0}, "UTF-8"},
        MalformedCase{"unknownTag", handPayload(oneEntry({0xC9})), "tag"},
        MalformedCase{"varintNotShortest", handPayload(oneEntry({0xC2, 0x85, 0x00})), "shortest"},
        MalformedCase{"intOver32Bits", handPayload(oneEntry({0xC2, 0xFF, 0xFF, 0xFF, 0xFF, 0x1F})),
                      "too large"},
        MalformedCase{
            "varintRunsOn",
            handPayload(oneEntry({0xC3, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01})),
            "too large"},
        MalformedCase{"truncatedLong", handPayload(oneEntry({0xC3, 0x80})), "truncated long"},
        MalformedCase{"truncatedDouble", handPayload(oneEntry({0xC4, 0, 0, 0})), "truncated double"},
        MalformedCase{"stringLongerThanFrame", handPayload(oneEntry({0xC5, 9, 'a'})), "exceeds"},
        MalformedCase{"inlineStringLongerThanFrame", handPayload(oneEntry({0xA3, 'a'})), "exceeds"},
        MalformedCase{"hugeObjectCount", handPayload({0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 1, 'k', 0}), "count"},
        MalformedCase{"inlineObjectCountOverFrame", handPayload(oneEntry({0x8F, 1, 'k', 0})), "count"},
        MalformedCase{"hugeArrayCount", handPayload(oneEntry({0xC8, 0xFF, 0xFF, 0xFF, 0x7F, 0, 0})), "count"},
        MalformedCase{"hugeIntArrayCount", handPayload(oneEntry({0xC6, 0x80, 0x80, 0x01, 1, 2, 3, 4})),
                      "count"},
        MalformedCase{"truncatedIntArrayElement", handPayload(oneEntry({0xC6, 1, 0x80})), "truncated"},
        MalformedCase{"keyLengthOver16Bits", handPayload({1, 0x80, 0x80, 0x04, 'k', 0}), "too large"},
        MalformedCase{"invalidUtf8Key", handPayload({1, 1, 0xC0, 0}), "UTF-8"},
        MalformedCase{"invalidUtf8Value", handPayload(oneEntry({0xA3, 0xED, 0xA0, 0x80})), "UTF-8"},
        MalformedCase{"duplicateKey", handPayload({2, 1, 'k', 0xC1, 1, 'k', 0xC0}), "duplicate"},
        // The first key is read with the bytes after it, the second at the very end of the frame.
        MalformedCase{"duplicateKeyAtTheEnd",
                      handPayload({2, 2, 'i', 'd', 0xA5, 'a', 'a', 'a', 'a', 'a', 2, 'i', 'd', 0xC0}),
                      "duplicate"},
        MalformedCase{"trailingBytes", handPayload({0, 7}), "trailing"},
        MalformedCase{"depth33", depthBomb(32), "deeper"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Codec, AcceptsNestingUpToTheLimit) {
    // params is depth 1, so 31 nested arrays reach depth 32.
    auto p = depthBomb(31);
    DecodeError err;
    EXPECT_TRUE(decodePayload(p, &err)) << err.reason;
}

TEST(Codec, EveryTruncationOfAValidPayloadIsRejected) {
    ServerObject params;
    // Nested containers, varints and multi-byte characters give the cuts many different places to
    // fall, inside a value as well as between two.
    params.put("arr", mixedArray()).putIntArray("ids", {1, 2, 3}).putUtfString("s", "ğğğ");
    auto full = payloadOf(Message{MessageKind::Response, "CMD", 3, params});
    for (std::size_t n = 0; n < full.size(); ++n) {
        std::span<const std::uint8_t> cut(full.data(), n);
        EXPECT_FALSE(decodePayload(cut)) << "prefix of " << n << " bytes";
    }
    // The counterpart to the loop: the uncut payload decodes, so the prefixes were refused for
    // being cut and not for some other fault in the bytes.
    EXPECT_TRUE(decodePayload(full));
}

struct Utf8Case {
    const char* name;
    // Built from a string literal, so it ends at the first zero byte. A case containing one would
    // need an explicit length.
    std::string bytes;
    bool valid;
};
void PrintTo(const Utf8Case& c, std::ostream* os) {
    *os << c.name;
}

class Utf8 : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8, IsClassified) {
    EXPECT_EQ(isValidUtf8(GetParam().bytes), GetParam().valid);
}

// The three overlong forms all spell "/" (0x2F) in more bytes than it needs. F4 8F BF BF is
// U+10FFFF, the last code point, and F4 90 80 80 is the one after it. ED A0 80 is the surrogate
// U+D800. The cases with 8 or 16 ASCII letters in front put the multi-byte part behind a longer
// plain run, where a check that handles several bytes at a time would have to change over.
INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8,
    ::testing::Values(
        Utf8Case{"ascii", "PLAY_CARD", true}, Utf8Case{"twoByte", "\xC3\xA7", true},
        Utf8Case{"threeByte", "\xE2\x82\xAC", true}, Utf8Case{"fourByte", "\xF0\x9F\x82\xA1", true},
        Utf8Case{"maxCodePoint", "\xF4\x8F\xBF\xBF", true},
        Utf8Case{"longAsciiThenMulti", "abcdefghijklmnop\xC3\xA7", true},
        Utf8Case{"overlongSlash", "\xC0\xAF", false}, Utf8Case{"overlongThree", "\xE0\x80\xAF", false},
        Utf8Case{"overlongFour", "\xF0\x80\x80\xAF", false}, Utf8Case{"surrogate", "\xED\xA0\x80", false},
        Utf8Case{"aboveMax", "\xF4\x90\x80\x80", false}, Utf8Case{"strayContinuation", "a\x80", false},
        Utf8Case{"badContinuation", "\xC3\x28", false}, Utf8Case{"truncatedAtEnd", "abcdefgh\xE2\x82", false},
        Utf8Case{"leadF8", "\xF8\x88\x80\x80\x80", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Codec, EncoderRefusesWhatADecoderWouldReject) {
    // Two marker bytes. Every refused encode below gets this same buffer, so a single comparison
    // at the end covers all three failures.
    std::vector<std::uint8_t> out = {9, 9};
    std::string error;

    ServerObject badString;
    badString.putUtfString("s", "\xC0\xAF");
    EXPECT_FALSE(encodeFrame(zoneRequest("X", badString), out, &error));
    EXPECT_NE(error.find("UTF-8"), std::string::npos);

    ServerObject deep;
    // Forty wrappers around an empty object go well past the 32 levels the decoder accepts.
    for (int i = 0; i < 40; ++i) {
        ServerObject wrap;
        wrap.putObject("d", deep);
        deep = wrap;
    }
    EXPECT_FALSE(encodeFrame(zoneRequest("X", deep), out, &error));
    EXPECT_NE(error.find("deeper"), std::string::npos);

    ServerObject big;
    big.putUtfString("s", std::string(2000, 'a'));
    CodecLimits small;
    small.maxFrameBytes = 1000;
    EXPECT_FALSE(encodeFrame(zoneRequest("X", big), out, &error, small));
    EXPECT_NE(error.find("limit"), std::string::npos);

    EXPECT_EQ(out, (std::vector<std::uint8_t>{9, 9})) << "a failed encode must leave the buffer as it was";
    // The overload that returns the frame has no error argument and reports the same refusal by
    // throwing.
    EXPECT_THROW(encodeFrame(zoneRequest("X", badString)), std::invalid_argument);
}

// ---------------------------------------------------------------------------------------------

TEST(FrameDecoder, DecodesAcrossArbitraryByteSplits) {
    std::vector<Message> sent;
    std::vector<std::uint8_t> stream;
    for (int i = 0; i < 20; ++i) {
        ServerObject p;
        // The padding grows from 0 to 19 * 37 = 703 bytes, so the first frame has a one-byte
        // length and the later ones a two-byte length, and the splits can fall inside the header
        // too.
        p.putInt("i", i).putUtfString("pad", std::string(static_cast<std::size_t>(i * 37), 'z'));
        p.putArray("arr", mixedArray());
        // Messages 0, 3, 6 and so on go without a room id and the others carry their index, so
        // both header forms alternate within one stream.
        sent.push_back(Message{MessageKind::Response, "CMD_" + std::to_string(i),
                               i % 3 ? std::optional(i) : std::nullopt, p});
        encodeFrame(sent.back(), stream);
    }
    // The fixed seed repeats the same splits on every run with the same standard library, so a
    // failing trial can be run again.
    std::mt19937 rng(1234);
    for (int trial = 0; trial < 50; ++trial) {
        FrameDecoder d;
        std::vector<Message> got;
        std::size_t pos = 0;
        // Trial 0 feeds one byte at a time; the rest use random chunk sizes.
        std::uniform_int_distribution<std::size_t> chunk(1, trial == 0 ? 1 : 300);
        while (pos < stream.size()) {
            std::size_t n = std::min(chunk(rng), stream.size() - pos);
            d.feed(stream.data() + pos, n);
            pos += n;
            // One chunk can complete several frames, so next() is called until it asks for more.
            // The ASSERT inside is also what ends the loop on broken framing, because the decoder
            // would go on giving that answer and never reach NeedMore.
            for (auto r = d.next(); r.status != FrameDecoder::Status::NeedMore; r = d.next()) {
                ASSERT_EQ(r.status, FrameDecoder::Status::Message) << r.error;
                got.push_back(std::move(r.message));
            }
        }
        ASSERT_EQ(got, sent) << "trial " << trial;
        EXPECT_EQ(d.buffered(), 0u);
    }
}

TEST(FrameDecoder, DropsABadMessageAndKeepsGoing) {
    std::vector<std::uint8_t> stream;
    encodeFrame(zoneRequest("FIRST"), stream);
    // Version 2, length 2, then a payload with kind 99. The header is intact, so the decoder still
    // knows where the next frame begins and can skip just this one.
    for (std::uint8_t b : {2, 2, 99, 0}) stream.push_back(b);  // unknown kind
    for (std::uint8_t b : {2, 0}) stream.push_back(b);         // empty frame
    encodeFrame(zoneRequest("SECOND"), stream);

    FrameDecoder d;
    d.feed(stream);
    auto r = d.next();
    ASSERT_EQ(r.status, FrameDecoder::Status::Message);
    EXPECT_EQ(r.message.command, "FIRST");
    EXPECT_EQ(d.next().status, FrameDecoder::Status::BadMessage);
    EXPECT_EQ(d.next().status, FrameDecoder::Status::BadMessage);
    r = d.next();
    ASSERT_EQ(r.status, FrameDecoder::Status::Message);
    EXPECT_EQ(r.message.command, "SECOND");
    EXPECT_EQ(d.next().status, FrameDecoder::Status::NeedMore);
}

TEST(FrameDecoder, OversizedLengthBreaksTheStreamForGood) {
    CodecLimits limits;
    limits.maxFrameBytes = 64;
    FrameDecoder d(limits);
    // Version 2 and a length of 65, one over the limit. No payload byte follows, so the refusal
    // has to come from the header alone, without waiting for the announced bytes.
    std::vector<std::uint8_t> stream = {2, 65};
    d.feed(stream);
    auto r = d.next();
    EXPECT_EQ(r.status, FrameDecoder::Status::BrokenFraming);
    EXPECT_NE(r.error.find("exceeds"), std::string::npos);
    EXPECT_TRUE(d.broken());

    // Nothing that follows is trusted, however valid it looks.
    d.feed(encodeFrame(zoneRequest("X")));
    EXPECT_EQ(d.next().status, FrameDecoder::Status::BrokenFraming);

    // Clears both the broken state and the bytes fed since, so the next feed starts at a frame
    // boundary.
    d.reset();
    d.feed(encodeFrame(zoneRequest("X")));
    EXPECT_EQ(d.next().status, FrameDecoder::Status::Message);
}

TEST(FrameDecoder, WaitsForAFrameExactlyAtTheLimit) {
    CodecLimits limits;
    limits.maxFrameBytes = 200;
    ServerObject p;
    // kind, flags, command "X", count, key "s", tag, two-byte length: 10 bytes around the string.
    p.putUtfString("s", std::string(200 - 10, 'a'));
    auto frame = encodeFrame(zoneRequest("X", p), limits);
    // One version byte, two bytes of length because 200 does not fit in seven bits, and the
    // payload at exactly the limit.
    ASSERT_EQ(frame.size(), 1u + 2u + 200u);
    FrameDecoder d(limits);
    d.feed(frame.data(), frame.size() - 1);
    EXPECT_EQ(d.next().status, FrameDecoder::Status::NeedMore);
    d.feed(frame.data() + frame.size() - 1, 1);
    EXPECT_EQ(d.next().status, FrameDecoder::Status::Message);
}

// After a frame of 1 MiB the decoder keeps no more than a small buffer, whether the frame came
// alone or with the start of the next one behind it.
TEST(FrameDecoder, GivesBackTheRoomOfALargeFrame) {
    ServerObject p;
    p.putUtfString("pad", std::string(1000000, 'p'));
    const auto big = encodeFrame(zoneRequest("BIG", p));
    const auto small = encodeFrame(zoneRequest("NEXT"));
    for (bool followed : {false, true}) {
        SCOPED_TRACE(followed ? "followed by half a frame" : "alone");
        auto stream = big;
        // Holds back the last two bytes of the second frame, so it remains incomplete in the
        // buffer while the large one is taken out.
        if (followed) stream.insert(stream.end(), small.begin(), small.end() - 2);
        FrameDecoder d;
        for (std::size_t at = 0; at < stream.size(); at += 65536)
            d.feed(stream.data() + at, std::min<std::size_t>(65536, stream.size() - at));
        // Until next() takes the frame out, the decoder has to hold all of it. This shows that the
        // buffer really grew, without which the upper bound checked afterwards would prove little.
        EXPECT_GE(d.held(), big.size());
        auto r = d.next();
        ASSERT_EQ(r.status, FrameDecoder::Status::Message) << r.error;
        EXPECT_EQ(r.message.params.getUtfString("pad").size(), 1000000u);
        EXPECT_LE(d.held(), FrameDecoder::kKeptBytes);
        // Shrinking must not lose the start of the next frame: its bytes are still counted here,
        // and they decode to "NEXT" once the last two arrive.
        EXPECT_EQ(d.buffered(), followed ? small.size() - 2 : 0u);
        d.feed(small.data() + small.size() - 2, 2);
        if (followed) {
            r = d.next();
            ASSERT_EQ(r.status, FrameDecoder::Status::Message) << r.error;
            EXPECT_EQ(r.message.command, "NEXT");
        }
    }
}

TEST(Codec, DuplicateKeyInALargeObjectIsRejected) {
    // Objects past the index threshold are checked through the index instead of a scan.
    std::vector<std::uint8_t> body = {40};
    for (int i = 0; i < 40; ++i) {
        // The last of the 40 entries repeats "key0", the first key, so the two equal keys are as
        // far apart as the object allows.
        std::string key = "key" + std::to_string(i == 39 ? 0 : i);
        body.push_back(static_cast<std::uint8_t>(key.size()));
        body.insert(body.end(), key.begin(), key.end());
        body.push_back(0xC1);
    }
    DecodeError err;
    EXPECT_FALSE(decodePayload(handPayload(body), &err));
    EXPECT_NE(err.reason.find("duplicate"), std::string::npos) << err.reason;
}

// The cases' bytes are whole frames here, not payloads.
class UnusableFrameHeader : public ::testing::TestWithParam<MalformedCase> {};

// The header is all a reader has to find the next frame: once it is unusable the stream is over.
TEST_P(UnusableFrameHeader, BreaksTheStream) {
    CodecLimits limits;
    limits.maxFrameBytes = 1000;
    FrameDecoder d(limits);
    d.feed(GetParam().payload);
    auto r = d.next();
    EXPECT_EQ(r.status, FrameDecoder::Status::BrokenFraming);
    EXPECT_NE(r.error.find(GetParam().reasonPart), std::string::npos) << r.error;
    // decodeFrame, which takes one whole frame at a time, has to refuse the same header for the
    // same reason as the stream decoder.
    DecodeError err;
    EXPECT_FALSE(decodeFrame(GetParam().payload, &err, limits));
    EXPECT_NE(err.reason.find(GetParam().reasonPart), std::string::npos) << err.reason;
}

// With the limit at 1000, the length 0xE9 0x07 is 105 + 7 * 128 = 1001, one too many. The version
// 1 case starts with byte 0, yet its reason must name version 1, so the decoder has to recognise
// the old layout from the bytes behind the first.
INSTANTIATE_TEST_SUITE_P(Cases, UnusableFrameHeader,
                         ::testing::Values(
                             // What a version 1 peer sends: a 4-byte length, then version 1 in the payload.
                             MalformedCase{"versionOnePeer", {0, 0, 0, 0x22, 1, 6, 0}, "version 1"},
                             MalformedCase{"laterVersion", {3, 1, 0}, "version 3"},
                             MalformedCase{"lengthOverLimit", {2, 0xE9, 0x07}, "limit"},
                             MalformedCase{"lengthNotShortest", {2, 0x85, 0x00}, "shortest"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FrameDecoder, WaitsForAHeaderCutInside) {
    ServerObject p;
    p.putUtfString("s", std::string(300, 'a'));
    auto frame = encodeFrame(zoneRequest("X", p));
    ASSERT_TRUE(frame[1] & 0x80) << "a two-byte length";
    FrameDecoder d;
    // Two bytes are the version and the first half of the length, whose high bit announces another
    // byte. That has to count as waiting, not as a bad length.
    d.feed(frame.data(), 2);
    EXPECT_EQ(d.next().status, FrameDecoder::Status::NeedMore);
    d.feed(frame.data() + 2, frame.size() - 2);
    EXPECT_EQ(d.next().status, FrameDecoder::Status::Message);
}

struct SizeCase {
    const char* name;
    Value value;
    // The tag and everything after it, without the key or the object's entry count.
    std::size_t bytes;
};
void PrintTo(const SizeCase& c, std::ostream* os) {
    *os << c.name;
}

class EncodedSize : public ::testing::TestWithParam<SizeCase> {};

// The sizes docs/protocol.md promises: small values ride in their tag.
TEST_P(EncodedSize, IsTheDocumentedOne) {
    std::vector<std::uint8_t> b;
    encodeObject(ServerObject().put("v", GetParam().value), b);
    EXPECT_EQ(b.size() - 3, GetParam().bytes);  // count, key length, "v"
}

// Numbers outside the inline range are zigzag varints after a tag: -64 becomes 127 and fits one
// byte, 128 becomes 256 and needs two, and INT32_MIN needs five. The millisecond value takes six
// bytes and its tag. The int array is tag, count and 1 + 1 + 2 bytes for 1, -1 and 300.
INSTANTIATE_TEST_SUITE_P(
    Cases, EncodedSize,
    ::testing::Values(
        SizeCase{"bool", Value(true), 1}, SizeCase{"intInline", Value(127), 1},
        SizeCase{"negativeIntInline", Value(-32), 1}, SizeCase{"intOneByteVarint", Value(-64), 2},
        SizeCase{"intTwoByteVarint", Value(128), 3}, SizeCase{"intMin", Value(INT32_MIN), 6},
        SizeCase{"longZero", Value(std::int64_t{0}), 2},
        SizeCase{"longMillis", Value(std::int64_t{1735000000123}), 7}, SizeCase{"double", Value(0.5), 9},
        SizeCase{"shortString", Value("abc"), 4}, SizeCase{"string32", Value(std::string(32, 'x')), 34},
        SizeCase{"intArray", Value(std::vector<std::int32_t>{1, -1, 300}), 6},
        SizeCase{"emptyObject", Value(ServerObject()), 1}, SizeCase{"array16", Value(arrayOf(16)), 2 + 16}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------

namespace {

std::vector<std::uint8_t> readFile(const std::filesystem::path& p) {
    // Binary mode keeps the bytes as they are on platforms that translate line ends. A file that
    // cannot be opened reads as empty, which the callers have to notice.
    std::ifstream in(p, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::filesystem::path> seedsOf(const std::string& target) {
    std::vector<std::filesystem::path> out;
    // Throws if the directory does not exist, which fails the test. The order of the entries is
    // unspecified, so nothing may depend on which seed comes first.
    for (const auto& e :
         std::filesystem::directory_iterator(std::filesystem::path(KING_FUZZ_CORPUS) / target))
        out.push_back(e.path());
    return out;
}

// Every frame of a byte stream, or a failure naming the first bad one.
::testing::AssertionResult allFrames(std::span<const std::uint8_t> stream, std::size_t& count) {
    FrameDecoder d;
    d.feed(stream);
    count = 0;
    for (auto r = d.next(); r.status != FrameDecoder::Status::NeedMore; r = d.next()) {
        if (r.status != FrameDecoder::Status::Message)
            return ::testing::AssertionFailure() << "frame " << count << ": " << r.error;
        ++count;
    }
    // NeedMore is the answer both at a clean end and in the middle of a frame. Only the bytes
    // still buffered tell a cut last frame from a complete stream.
    if (d.buffered() != 0) return ::testing::AssertionFailure() << d.buffered() << " bytes left over";
    return ::testing::AssertionSuccess();
}

}  // namespace

// Seeds that no longer decode would leave the fuzzer searching for whole messages byte by byte
// (scripts/fuzz-corpus writes them again).
TEST(FuzzSeeds, AreWholeMessagesOfTheCurrentFormat) {
    std::size_t frames = 0;
    for (const auto& seed : seedsOf("fuzz_codec")) {
        if (seed.filename() == "typed_json") continue;
        const auto bytes = readFile(seed);
        // Has to stop the test here, because subspan(1) on an empty span is undefined behaviour.
        ASSERT_FALSE(bytes.empty()) << seed;
        std::size_t n = 0;
        EXPECT_TRUE(allFrames(std::span(bytes).subspan(1), n)) << seed;  // after the piece-size byte
        EXPECT_GE(n, 1u) << seed;
        frames += n;
    }
    // With 18 kinds, one frame of each and then all of them again in one stream make at least 36.
    // The total also fails if the directory holds too few seeds, which the loop alone would not
    // show.
    EXPECT_GE(frames, 18u * 2) << "a frame of every kind, and all of them in one stream";
    for (const auto& seed : seedsOf("fuzz_king_snapshot")) {
        std::size_t n = 0;
        EXPECT_TRUE(allFrames(readFile(seed), n)) << seed;
        EXPECT_GE(n, 1u) << seed;
    }
    // These seeds are bare encoded objects with no frame header, kind or command, so they go to
    // decodeObject instead of the frame reader.
    for (const auto& seed : seedsOf("fuzz_login_reply")) {
        DecodeError err;
        EXPECT_TRUE(decodeObject(readFile(seed), &err)) << seed << ": " << err.reason;
    }
}
