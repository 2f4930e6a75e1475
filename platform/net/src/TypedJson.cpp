/*
 * Writes server values as JSON that names each value's type, and reads such JSON back into a
 * ServerObject. On the way out, toTypedJson hands over to the append functions, which recurse
 * through objects and arrays into one string. On the way in, parseTypedJson bounds the nesting,
 * lets nlohmann build a tree, then walks it with JsonReader, whose methods return false on failure
 * and leave the reason in its error field. Reading is looser than writing: besides tagged values
 * it takes plain JSON and the L and i shorthands.
 */
#include "net/TypedJson.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <nlohmann/json.hpp>

namespace net {

namespace {

// The bytes are read as unsigned so that UTF-8 bytes of 0x80 and up pass through unchanged; as
// signed chars they would be negative and fall into the branch for control codes.
void appendEscaped(std::string& out, std::string_view s) {
    out.push_back('"');
    for (unsigned char c : s) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else {
                    out.push_back(static_cast<char>(c));
                }
        }
    }
    out.push_back('"');
}

void appendDouble(std::string& out, double d) {
    // JSON numbers cannot express NaN or infinity, so they go out as strings, which tagged()
    // accepts back under the double tag.
    if (std::isnan(d)) {
        out += "\"NaN\"";
    } else if (std::isinf(d)) {
        out += d > 0 ? "\"Infinity\"" : "\"-Infinity\"";
    } else {
        char buf[32];
        // Without a precision, to_chars gives the shortest text that reads back as the same
        // double, at most 24 characters, so buf has room. 3.0 comes out as "3" and gains ".0"
        // below, while "1e+20" is left alone.
        auto r = std::to_chars(buf, buf + sizeof buf, d);
        std::string_view sv(buf, static_cast<std::size_t>(r.ptr - buf));
        out += sv;
        // Keep a fraction so a reader sees a double, not an integer.
        if (sv.find_first_of(".eE") == std::string_view::npos) out += ".0";
    }
}

// Declared ahead because appendValue calls these two and both call back into it.
void appendObject(std::string& out, const ServerObject& obj);
void appendArray(std::string& out, const ServerArray& arr);

// Wraps the value in an object with its type name as the sole key, so int 5 becomes {"int": 5}.
// Because strings are tagged too, the text 12L goes out under utf and is not mistaken for a long
// when read back.
void appendValue(std::string& out, const Value& v) {
    out += "{\"";
    out += typeName(v.type());
    out += "\": ";
    switch (v.type()) {
        case ValueType::Bool:
            out += *v.as<bool>() ? "true" : "false";
            break;
        case ValueType::Int:
            out += std::to_string(*v.as<std::int32_t>());
            break;
        case ValueType::Long:
            out += std::to_string(*v.as<std::int64_t>());
            break;
        case ValueType::Double:
            appendDouble(out, *v.as<double>());
            break;
        case ValueType::Utf:
            appendEscaped(out, *v.as<std::string>());
            break;
        case ValueType::IntArray: {
            out.push_back('[');
            bool first = true;
            for (auto i : *v.as<std::vector<std::int32_t>>()) {
                if (!first) out += ", ";
                first = false;
                out += std::to_string(i);
            }
            out.push_back(']');
            break;
        }
        case ValueType::Object:
            appendObject(out, *v.as<ServerObject>());
            break;
        case ValueType::Array:
            appendArray(out, *v.as<ServerArray>());
            break;
    }
    out.push_back('}');
}

void appendObject(std::string& out, const ServerObject& obj) {
    out.push_back('{');
    bool first = true;
    for (const auto& e : obj) {
        if (!first) out += ", ";
        first = false;
        appendEscaped(out, e.key);
        out += ": ";
        appendValue(out, e.value);
    }
    out.push_back('}');
}

void appendArray(std::string& out, const ServerArray& arr) {
    out.push_back('[');
    bool first = true;
    for (const auto& v : arr) {
        if (!first) out += ", ";
        first = false;
        appendValue(out, v);
    }
    out.push_back(']');
}

// --- reading --------------------------------------------------------------------------------

// Ordered, so keys keep the order they were written in.
using Json = nlohmann::ordered_json;
// Counts server containers, with the top object as level 1, so level 33 is refused. The error
// texts spell out 32 and need changing along with it.
constexpr int kMaxJsonDepth = 32;

struct JsonReader {
    std::string error;

    // Keeps the first reason and always returns false, so a caller can record the error and leave
    // in one statement.
    bool fail(std::string why) {
        if (error.empty()) error = std::move(why);
        return false;
    }

    bool integer(const Json& j, std::int64_t& out) {
        if (j.is_number_integer() && !j.is_number_unsigned()) {
            out = j.get<std::int64_t>();
            return true;
        }
        // nlohmann's parser stores non-negative integers as unsigned, so 5 arrives here and not
        // above. The bound is tested before the cast: 9223372036854775807 passes, and one more is
        // refused.
        if (j.is_number_unsigned()) {
            auto u = j.get<std::uint64_t>();
            if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
                return fail("integer out of range");
            }
            out = static_cast<std::int64_t>(u);
            return true;
        }
        return fail("expected an integer");
    }

    bool int32(const Json& j, std::int32_t& out) {
        std::int64_t v;
        if (!integer(j, v)) return false;
        if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max()) {
            return fail("int " + std::to_string(v) + " does not fit in 32 bits (use long)");
        }
        out = static_cast<std::int32_t>(v);
        return true;
    }

    // A string shorthand: "12L" -> long, "12i" -> int, anything else -> utf.
    bool shorthandString(const std::string& s, Value& out) {
        // Needing two characters leaves a lone L or i as text. "-3i" gives int -3, while "hi" and
        // "+5i" stay text because from_chars cannot read the part before the suffix. Digits too
        // large for 64 bits stay text as well.
        if (s.size() >= 2 && (s.back() == 'L' || s.back() == 'i')) {
            std::string_view digits(s.data(), s.size() - 1);
            std::int64_t v = 0;
            auto r = std::from_chars(digits.data(), digits.data() + digits.size(), v);
            if (r.ec == std::errc() && r.ptr == digits.data() + digits.size()) {
                if (s.back() == 'L') {
                    out.v = v;
                    return true;
                }
                // The number is well formed at this point, so "3000000000i" is an error and does
                // not fall back to text.
                if (v < std::numeric_limits<std::int32_t>::min() ||
                    v > std::numeric_limits<std::int32_t>::max()) {
                    return fail("int " + s + " does not fit in 32 bits");
                }
                out.v = static_cast<std::int32_t>(v);
                return true;
            }
        }
        out.v = s;
        return true;
    }

    // The tag decides here and the JSON must fit it, so string shorthands do not apply to j
    // itself. Only object and array add to depth, since the wrapper holding the tag is not a
    // server container. Their members go back through value() and may be untagged.
    bool tagged(ValueType t, const Json& j, Value& out, int depth) {
        switch (t) {
            case ValueType::Bool:
                if (!j.is_boolean()) return fail("bool needs true or false");
                out.v = j.get<bool>();
                return true;
            case ValueType::Int: {
                std::int32_t v;
                if (!int32(j, v)) return false;
                out.v = v;
                return true;
            }
            case ValueType::Long: {
                std::int64_t v;
                if (!integer(j, v)) return false;
                out.v = v;
                return true;
            }
            case ValueType::Double:
                // Whole numbers are accepted as well, so {"double": 3} gives 3.0.
                if (j.is_number()) {
                    out.v = j.get<double>();
                    return true;
                }
                if (j.is_string()) {
                    const auto& s = j.get_ref<const std::string&>();
                    if (s == "NaN")
                        out.v = std::numeric_limits<double>::quiet_NaN();
                    else if (s == "Infinity")
                        out.v = std::numeric_limits<double>::infinity();
                    else if (s == "-Infinity")
                        out.v = -std::numeric_limits<double>::infinity();
                    else
                        return fail("double needs a number");
                    return true;
                }
                return fail("double needs a number");
            case ValueType::Utf:
                if (!j.is_string()) return fail("utf needs a string");
                out.v = j.get<std::string>();
                return true;
            case ValueType::IntArray: {
                if (!j.is_array()) return fail("intArray needs an array of integers");
                std::vector<std::int32_t> a;
                a.reserve(j.size());
                for (const auto& e : j) {
                    std::int32_t v;
                    if (!int32(e, v)) return false;
                    a.push_back(v);
                }
                out.v = std::move(a);
                return true;
            }
            case ValueType::Object: {
                if (!j.is_object()) return fail("object needs a JSON object");
                ServerObject o;
                if (!object(j, o, depth + 1)) return false;
                out.v = std::move(o);
                return true;
            }
            case ValueType::Array: {
                if (!j.is_array()) return fail("array needs a JSON array");
                ServerArray a;
                if (!array(j, a, depth + 1)) return false;
                out.v = std::move(a);
                return true;
            }
        }
        return fail("unknown type");
    }

    bool value(const Json& j, Value& out, int depth) {
        if (j.is_object()) {
            // A sole key that is a type name is taken as a tag. Data that really has one member
            // called int must be written {"object": {"int": 5}}, since object() treats its keys as
            // plain names.
            if (j.size() == 1) {
                if (auto t = typeFromName(j.begin().key())) return tagged(*t, j.begin().value(), out, depth);
            }
            ServerObject o;
            if (!object(j, o, depth + 1)) return false;
            out.v = std::move(o);
            return true;
        }
        if (j.is_array()) {
            ServerArray a;
            if (!array(j, a, depth + 1)) return false;
            out.v = std::move(a);
            return true;
        }
        if (j.is_boolean()) {
            out.v = j.get<bool>();
            return true;
        }
        if (j.is_number_float()) {
            out.v = j.get<double>();
            return true;
        }
        if (j.is_number()) {
            std::int64_t v;
            if (!integer(j, v)) return false;
            // Untagged integers take the narrower type that holds them: 2147483647 becomes an int,
            // 2147483648 a long.
            if (v >= std::numeric_limits<std::int32_t>::min() &&
                v <= std::numeric_limits<std::int32_t>::max()) {
                out.v = static_cast<std::int32_t>(v);
            } else {
                out.v = v;
            }
            return true;
        }
        if (j.is_string()) return shorthandString(j.get_ref<const std::string&>(), out);
        return fail("null has no server type");
    }

    bool object(const Json& j, ServerObject& out, int depth) {
        if (depth > kMaxJsonDepth) return fail("nesting deeper than 32");
        for (auto it = j.begin(); it != j.end(); ++it) {
            Value v;
            if (!value(it.value(), v, depth)) {
                // Each level puts its key in front while unwinding, so a null at b inside a reads
                // "a": "b": null has no server type. Array elements add no position.
                error = "\"" + it.key() + "\": " + error;
                return false;
            }
            out.put(it.key(), std::move(v));
        }
        return true;
    }

    bool array(const Json& j, ServerArray& out, int depth) {
        if (depth > kMaxJsonDepth) return fail("nesting deeper than 32");
        out.reserve(j.size());
        for (const auto& e : j) {
            Value v;
            if (!value(e, v, depth)) return false;
            out.add(std::move(v));
        }
        return true;
    }
};

}  // namespace

std::string toTypedJson(const ServerObject& obj) {
    std::string out;
    appendObject(out, obj);
    return out;
}

std::string toTypedJson(const ServerArray& arr) {
    std::string out;
    appendArray(out, arr);
    return out;
}

std::string toTypedJson(const Value& v) {
    std::string out;
    appendValue(out, v);
    return out;
}

std::string toTypedJson(const Message& msg) {
    std::string out = "{\"kind\": \"";
    out += kindName(msg.kind);
    out += "\", \"command\": ";
    appendEscaped(out, msg.command);
    if (msg.roomId) {
        out += ", \"room\": ";
        out += std::to_string(*msg.roomId);
    }
    out += ", \"params\": ";
    appendObject(out, msg.params);
    out.push_back('}');
    return out;
}

std::optional<ServerObject> parseTypedJson(std::string_view text, std::string* error) {
    // nlohmann's own parser recurses without a limit; refuse deep input before handing it over.
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (inString) {
            // Skipping the character after a backslash keeps an escaped quote from ending the
            // string. The string state matters because brackets inside text must not count as
            // nesting.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"')
            inString = true;
        else if (c == '{' || c == '[') {
            // Each typed value adds a wrapper object, so the raw depth may reach twice the limit.
            if (++depth > 2 * kMaxJsonDepth + 1) {
                // With a limit of 32, 65 open brackets pass and the 66th ends here. This is a
                // coarse bound; JsonReader applies the exact one to the parsed tree.
                if (error) *error = "nesting deeper than 32";
                return std::nullopt;
            }
        } else if (c == '}' || c == ']') {
            --depth;
        }
    }
    // The last argument turns exceptions off, so a syntax error yields a discarded value, which
    // the next test catches.
    Json j = Json::parse(text.begin(), text.end(), nullptr, false);
    if (j.is_discarded()) {
        if (error) *error = "malformed JSON";
        return std::nullopt;
    }
    if (!j.is_object()) {
        if (error) *error = "parameters must be a JSON object";
        return std::nullopt;
    }
    JsonReader r;
    ServerObject obj;
    // Calling object() and not value() means the top level is never taken as a tag: {"int": 5} is
    // a parameter named int. On failure the partly filled obj is dropped.
    if (!r.object(j, obj, 1)) {
        if (error) *error = r.error;
        return std::nullopt;
    }
    return obj;
}

// The stream operators print the typed JSON form and build the whole string before writing it.
std::ostream& operator<<(std::ostream& os, const ServerObject& obj) {
    return os << toTypedJson(obj);
}
std::ostream& operator<<(std::ostream& os, const ServerArray& arr) {
    return os << toTypedJson(arr);
}
std::ostream& operator<<(std::ostream& os, const Value& v) {
    return os << toTypedJson(v);
}
std::ostream& operator<<(std::ostream& os, const Message& msg) {
    return os << toTypedJson(msg);
}

}  // namespace net
