// The game server's typed values: ServerObject (key -> typed value, insertion order kept) and
// ServerArray (typed elements). Both are copy-on-write: a copy shares the data until one side
// changes, so snapshots are cheap to keep.
//
// Getters never throw. A missing key, an index out of range or a value of another type yields the
// type's default: 0, false, 0.0, "", an empty int array, an empty object or array. Use the
// tryGet* forms (std::optional / pointer) to tell a default from a real value. Types are strict:
// getLong on an int value yields 0, getInt on a long value yields 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace net {

enum class ValueType : std::uint8_t {
    Bool = 1,
    Int = 2,
    Long = 3,
    Double = 4,
    Utf = 5,
    IntArray = 6,
    Object = 7,
    Array = 8,
};

// Lower-case tag used by the typed JSON form and in traces: "bool", "int", "long", "double", "utf",
// "intArray", "object", "array".
const char* typeName(ValueType type);
std::optional<ValueType> typeFromName(std::string_view name);

class ServerArray;
struct Value;
namespace detail {
struct ObjectAccess;
}

class ServerObject {
public:
    struct Entry;

    ServerObject() = default;

    std::size_t size() const;
    bool empty() const { return size() == 0; }
    bool contains(std::string_view key) const;
    bool containsKey(std::string_view key) const { return contains(key); }
    std::optional<ValueType> typeOf(std::string_view key) const;
    // In insertion order.
    std::vector<std::string> keys() const;
    // Removes the key; returns whether it was there.
    bool remove(std::string_view key);
    void clear();

    // Setters replace a value of any type under the key and keep the key's original position.
    ServerObject& putBool(std::string_view key, bool v);
    ServerObject& putInt(std::string_view key, std::int32_t v);
    ServerObject& putLong(std::string_view key, std::int64_t v);
    ServerObject& putDouble(std::string_view key, double v);
    ServerObject& putUtfString(std::string_view key, std::string v);
    ServerObject& putIntArray(std::string_view key, std::vector<std::int32_t> v);
    ServerObject& putObject(std::string_view key, ServerObject v);
    ServerObject& putArray(std::string_view key, ServerArray v);
    ServerObject& put(std::string_view key, Value v);

    bool getBool(std::string_view key) const;
    std::int32_t getInt(std::string_view key) const;
    std::int64_t getLong(std::string_view key) const;
    double getDouble(std::string_view key) const;
    const std::string& getUtfString(std::string_view key) const;
    const std::vector<std::int32_t>& getIntArray(std::string_view key) const;
    // Copies share the nested data (cheap); changing the copy leaves this object as it was.
    ServerObject getObject(std::string_view key) const;
    ServerArray getArray(std::string_view key) const;
    // Spelled as the app reads them.
    ServerObject getSFSObject(std::string_view key) const { return getObject(key); }
    ServerArray getSFSArray(std::string_view key) const;

    std::optional<bool> tryGetBool(std::string_view key) const;
    std::optional<std::int32_t> tryGetInt(std::string_view key) const;
    std::optional<std::int64_t> tryGetLong(std::string_view key) const;
    std::optional<double> tryGetDouble(std::string_view key) const;
    const std::string* tryGetUtfString(std::string_view key) const;
    const std::vector<std::int32_t>* tryGetIntArray(std::string_view key) const;
    const ServerObject* tryGetObject(std::string_view key) const;
    const ServerArray* tryGetArray(std::string_view key) const;
    // The raw value, or nullptr.
    const Value* find(std::string_view key) const;

    // Entries in insertion order (for encoders and renderers).
    const Entry* begin() const;
    const Entry* end() const;

    // Same keys in the same order with equal values (int 1 and long 1 differ).
    bool operator==(const ServerObject& other) const;

    // Capacity hint for builders and decoders.
    void reserve(std::size_t n);

private:
    friend struct detail::ObjectAccess;
    struct Impl;
    Impl& mut();
    std::shared_ptr<Impl> impl_;
};

class ServerArray {
public:
    ServerArray() = default;
    static ServerArray ofStrings(const std::vector<std::string>& items);
    static ServerArray ofObjects(const std::vector<ServerObject>& items);

    std::size_t size() const;
    bool empty() const { return size() == 0; }
    std::optional<ValueType> typeAt(std::size_t i) const;
    void clear();
    void reserve(std::size_t n);

    ServerArray& addBool(bool v);
    ServerArray& addInt(std::int32_t v);
    ServerArray& addLong(std::int64_t v);
    ServerArray& addDouble(double v);
    ServerArray& addUtfString(std::string v);
    ServerArray& addIntArray(std::vector<std::int32_t> v);
    ServerArray& addObject(ServerObject v);
    ServerArray& addSFSObject(ServerObject v) { return addObject(std::move(v)); }
    ServerArray& addArray(ServerArray v);
    ServerArray& add(Value v);

    bool getBool(std::size_t i) const;
    std::int32_t getInt(std::size_t i) const;
    std::int64_t getLong(std::size_t i) const;
    double getDouble(std::size_t i) const;
    const std::string& getUtfString(std::size_t i) const;
    const std::vector<std::int32_t>& getIntArray(std::size_t i) const;
    ServerObject getObject(std::size_t i) const;
    ServerObject getSFSObject(std::size_t i) const { return getObject(i); }
    ServerArray getArray(std::size_t i) const;
    ServerArray getSFSArray(std::size_t i) const { return getArray(i); }

    std::optional<std::int32_t> tryGetInt(std::size_t i) const;
    std::optional<std::int64_t> tryGetLong(std::size_t i) const;
    const std::string* tryGetUtfString(std::size_t i) const;
    const ServerObject* tryGetObject(std::size_t i) const;
    const Value* at(std::size_t i) const;

    // Every string element, skipping elements of other types.
    std::vector<std::string> strings() const;
    // Every object element, skipping elements of other types.
    std::vector<ServerObject> objects() const;

    const Value* begin() const;
    const Value* end() const;

    bool operator==(const ServerArray& other) const;

private:
    friend struct detail::ObjectAccess;
    struct Impl;
    Impl& mut();
    std::shared_ptr<Impl> impl_;
};

// One typed value. The variant's alternative fixes the wire type; int and long never mix.
struct Value {
    using Storage = std::variant<bool, std::int32_t, std::int64_t, double, std::string,
                                 std::vector<std::int32_t>, ServerObject, ServerArray>;
    Storage v;

    Value() : v(false) {}
    Value(bool b) : v(b) {}                                  // NOLINT
    Value(std::int32_t i) : v(i) {}                          // NOLINT
    Value(std::int64_t l) : v(l) {}                          // NOLINT
    Value(double d) : v(d) {}                                // NOLINT
    Value(std::string s) : v(std::move(s)) {}                // NOLINT
    Value(const char* s) : v(std::string(s)) {}              // NOLINT
    Value(std::vector<std::int32_t> a) : v(std::move(a)) {}  // NOLINT
    Value(ServerObject o) : v(std::move(o)) {}               // NOLINT
    Value(ServerArray a) : v(std::move(a)) {}                // NOLINT
    // Builds the alternative in place (decoders).
    template <std::size_t I, class... A>
    explicit Value(std::in_place_index_t<I> i, A&&... a) : v(i, std::forward<A>(a)...) {}

    ValueType type() const { return static_cast<ValueType>(v.index() + 1); }
    template <class T>
    const T* as() const {
        return std::get_if<T>(&v);
    }
    bool operator==(const Value& o) const { return v == o.v; }
};

struct ServerObject::Entry {
    std::string key;
    Value value;

    Entry() = default;
    Entry(std::string k, Value v) : key(std::move(k)), value(std::move(v)) {}
    template <class... A>
    explicit Entry(std::string_view k, A&&... a) : key(k), value(std::forward<A>(a)...) {}
    bool operator==(const Entry&) const = default;
};

}  // namespace net
