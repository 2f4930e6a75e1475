// JSON with the value types kept visible, for king-probe, tests and debug traces.
//
// Written form: every value is a one-key object naming its type:
//   {"tier": {"int": 3}, "secs": {"long": 86400}, "ok": {"bool": true}, "name": {"utf": "Ali"},
//    "rate": {"double": 0.5}, "cards": {"intArray": [1, 2]}, "seat": {"object": {...}},
//    "items": {"array": [{"utf": "a"}, {"int": 1}]}}
// The reader takes that form back, and also shorthands for typing on a command line:
//   a bare integer is an int when it fits in 32 bits, else a long; a string ending in "L" made of
//   digits ("86400L") is a long; "3i" is an int; true/false is a bool; any other string is utf;
//   a number with a fraction is a double; a bare JSON array is an array; a bare JSON object is a
//   nested object unless it has exactly one key that is a type name (wrap it in {"object": ...}
//   to mean an object whose only key is, say, "int").
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "net/Codec.h"
#include "net/ServerObject.h"

namespace net {

std::string toTypedJson(const ServerObject& obj);
std::string toTypedJson(const ServerArray& arr);
std::string toTypedJson(const Value& v);
// One line: {"kind": "response", "command": "...", "room": 3, "params": {...}}
std::string toTypedJson(const Message& msg);

// The top level must be a JSON object (the entries of the ServerObject). Returns nullopt with a
// reason on malformed JSON, unknown type tags, out-of-range numbers or nesting deeper than 32.
std::optional<ServerObject> parseTypedJson(std::string_view text, std::string* error = nullptr);

// Typed JSON on a stream (test failure output, ad-hoc traces).
std::ostream& operator<<(std::ostream& os, const ServerObject& obj);
std::ostream& operator<<(std::ostream& os, const ServerArray& arr);
std::ostream& operator<<(std::ostream& os, const Value& v);
std::ostream& operator<<(std::ostream& os, const Message& msg);

}  // namespace net
