/*
 * Checks the conversion between ServerObject and a JSON text that marks values with type tags such
 * as int or long. One test writes an object with several value types and reads it back, a table of
 * cases covers the untagged shorthand, and the last test lists input that must be refused with an
 * error.
 */
#include <gtest/gtest.h>

#include "net/TypedJson.h"

using namespace net;

TEST(TypedJson, RenderingShowsTypesAndReadsBack) {
    ServerObject o;
    // i and l hold the same number, so only the tags can tell them apart on the way back, and 2.0
    // must not return as an int.
    o.putInt("i", 3).putLong("l", 3).putBool("b", false).putUtfString("s", "a\"b\n").putDouble("d", 2.0);
    // The inner object's only key is named like a tag, so it must be written in a way that is not
    // read back as a plain int.
    o.putIntArray("ia", {1, -2}).putObject("o", ServerObject().putInt("int", 1));
    o.putArray("a", ServerArray().addUtfString("x").addLong(1));

    std::string json = toTypedJson(o);
    EXPECT_NE(json.find("\"i\": {\"int\": 3}"), std::string::npos) << json;
    EXPECT_NE(json.find("\"l\": {\"long\": 3}"), std::string::npos) << json;

    std::string error;
    auto back = parseTypedJson(json, &error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(*back, o);
}

struct ShorthandCase {
    const char* name;
    const char* json;
    Value expected;
};
// GoogleTest finds this overload by argument type and uses it to print a case by its name.
void PrintTo(const ShorthandCase& c, std::ostream* os) {
    *os << c.name;
}

class TypedJsonShorthand : public ::testing::TestWithParam<ShorthandCase> {};

TEST_P(TypedJsonShorthand, ReadsAsDocumented) {
    std::string error;
    // The value is wrapped under a key because the top level must be an object.
    auto o = parseTypedJson(std::string("{\"v\": ") + GetParam().json + "}", &error);
    ASSERT_TRUE(o) << error;
    const Value* v = o->find("v");
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(*v, GetParam().expected);
}

// 5000000000 does not fit in 32 bits, so it becomes a long. A suffix counts only after a whole
// number, so 3x and a lone L stay strings. In the last case the outer key is taken as the tag,
// which leaves the inner int as an ordinary key.
INSTANTIATE_TEST_SUITE_P(
    Cases, TypedJsonShorthand,
    ::testing::Values(
        ShorthandCase{"smallInteger", "3", Value(3)},
        ShorthandCase{"bigInteger", "5000000000", Value(std::int64_t{5000000000})},
        ShorthandCase{"longSuffix", "\"86400L\"", Value(std::int64_t{86400})},
        ShorthandCase{"intSuffix", "\"-3i\"", Value(-3)}, ShorthandCase{"plainString", "\"3x\"", Value("3x")},
        ShorthandCase{"lonelyL", "\"L\"", Value("L")}, ShorthandCase{"boolean", "true", Value(true)},
        ShorthandCase{"fraction", "0.5", Value(0.5)},
        ShorthandCase{"bareArray", "[1, \"a\"]", Value(ServerArray().addInt(1).addUtfString("a"))},
        ShorthandCase{"bareObject", "{\"x\": 1, \"y\": 2}",
                      Value(ServerObject().putInt("x", 1).putInt("y", 2))},
        ShorthandCase{"objectNamedLikeATag", "{\"object\": {\"int\": 1}}",
                      Value(ServerObject().putInt("int", 1))}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TypedJson, RefusesWhatHasNoServerType) {
    std::string deep = "{\"v\": ";
    for (int i = 0; i < 100; ++i) deep += "[";
    for (int i = 0; i < 100; ++i) deep += "]";
    deep += "}";
    // 3000000000 and 99999999999 exceed the int maximum of 2147483647, the nested arrays go 100
    // levels deep, and the last string holds bytes that are not valid UTF-8.
    for (const std::string& bad :
         {std::string("[1]"), std::string("{\"v\": null}"), std::string("{\"v\": {\"int\": 3000000000}}"),
          std::string("{\"v\": {\"int\": \"3\"}}"), std::string("{\"v\": {\"intArray\": [1, \"x\"]}}"),
          std::string("{\"v\": \"99999999999i\"}"), std::string("{\"v\": "), deep,
          std::string("{\"v\": \"\xC0\xAF\"}")}) {
        std::string error;
        EXPECT_FALSE(parseTypedJson(bad, &error)) << bad;
        EXPECT_FALSE(error.empty()) << bad;
    }
}
