/*
 * Implements ServerObject, an ordered list of keyed typed values, and ServerArray, its counterpart
 * addressed by position. Both keep their data behind impl_, which may be null, and readers treat
 * null as empty. Apart from clear, writers go through mut(), which clones an Impl that has other
 * holders, so a change shows up only in the object being written. Lookups flow from find or at
 * through getAs to a typed pointer: the tryGet methods report a miss, while the get methods
 * replace it with a default.
 */
#include "net/ServerObject.h"

#include "ObjectImpl.h"

namespace net {

namespace {

// Getters that return by reference need something that outlives the call when a lookup fails, so
// they hand out these constants instead of a temporary.
const std::string kEmptyString;
const std::vector<std::int32_t> kEmptyIntArray;

// Chains a lookup to a typed read. A null from find or at passes straight through, so callers
// handle an absent value and a failed as<T> with one test.
template <class T>
const T* getAs(const Value* v) {
    return v ? v->as<T>() : nullptr;
}

}  // namespace

// These names are also the tags in typed JSON, where typeFromName reads them back, so renaming one
// changes the text that is written and accepted.
const char* typeName(ValueType type) {
    switch (type) {
        case ValueType::Bool:
            return "bool";
        case ValueType::Int:
            return "int";
        case ValueType::Long:
            return "long";
        case ValueType::Double:
            return "double";
        case ValueType::Utf:
            return "utf";
        case ValueType::IntArray:
            return "intArray";
        case ValueType::Object:
            return "object";
        case ValueType::Array:
            return "array";
    }
    return "?";
}

std::optional<ValueType> typeFromName(std::string_view name) {
    // A type added to the enum needs an entry in this list as well as a case in typeName, or its
    // name will not be recognised.
    for (auto t : {ValueType::Bool, ValueType::Int, ValueType::Long, ValueType::Double, ValueType::Utf,
                   ValueType::IntArray, ValueType::Object, ValueType::Array}) {
        if (name == typeName(t)) return t;
    }
    return std::nullopt;
}

// ---------------------------------------------------------------------------------------------
// ServerObject

ServerObject::Impl& ServerObject::mut() {
    // Makes this object the sole holder before a write. Say a and b share one Impl: the count is
    // 2, so a.put clones it and b keeps the old entries. Pointers and positions taken before this
    // call may belong to the Impl left behind, so writers work from the returned reference.
    if (!impl_) {
        impl_ = detail::makeShared<Impl>();
    } else if (impl_.use_count() > 1) {
        impl_ = detail::makeShared<Impl>(*impl_);
    }
    return *impl_;
}

std::size_t ServerObject::size() const {
    return impl_ ? impl_->entries.size() : 0;
}

// The pointer aims into the entries vector, so it holds only until the next change: put may move
// the storage, and remove shifts later entries down.
const Value* ServerObject::find(std::string_view key) const {
    if (!impl_) return nullptr;
    auto pos = impl_->findPos(key);
    return pos < 0 ? nullptr : &impl_->entries[static_cast<std::size_t>(pos)].value;
}

bool ServerObject::contains(std::string_view key) const {
    return find(key) != nullptr;
}

std::optional<ValueType> ServerObject::typeOf(std::string_view key) const {
    const Value* v = find(key);
    if (!v) return std::nullopt;
    return v->type();
}

std::vector<std::string> ServerObject::keys() const {
    std::vector<std::string> out;
    out.reserve(size());
    for (const auto& e : *this) out.push_back(e.key);
    return out;
}

bool ServerObject::remove(std::string_view key) {
    // Checking first keeps a miss from cloning a shared Impl.
    if (!contains(key)) return false;
    Impl& m = mut();
    auto pos = m.findPos(key);
    m.entries.erase(m.entries.begin() + pos);
    // Erasing position 2 of five entries moves positions 3 and 4 down by one, so an index built
    // earlier would point at the wrong entries.
    m.rebuildIndex();
    return true;
}

// Lets go of the Impl instead of emptying it, so other holders keep their entries and no clone is
// made. Reserved capacity is given up too.
void ServerObject::clear() {
    impl_.reset();
}

void ServerObject::reserve(std::size_t n) {
    mut().entries.reserve(n);
}

ServerObject& ServerObject::put(std::string_view key, Value v) {
    Impl& m = mut();
    auto pos = m.findPos(key);
    // An existing key keeps its position and only its value changes, so put never creates a
    // duplicate key or reorders the entries.
    if (pos >= 0) {
        m.entries[static_cast<std::size_t>(pos)].value = std::move(v);
        return *this;
    }
    m.entries.push_back(Entry{std::string(key), std::move(v)});
    // An existing index only needs the new key, whose position is the size after the push minus
    // one. Without an index, nothing is built until the size passes kIndexThreshold.
    if (m.index) {
        m.index->emplace(m.entries.back().key, m.entries.size() - 1);
    } else if (m.entries.size() > detail::kIndexThreshold) {
        m.rebuildIndex();
    }
    return *this;
}

ServerObject& ServerObject::putBool(std::string_view key, bool v) {
    return put(key, Value(v));
}
ServerObject& ServerObject::putInt(std::string_view key, std::int32_t v) {
    return put(key, Value(v));
}
ServerObject& ServerObject::putLong(std::string_view key, std::int64_t v) {
    return put(key, Value(v));
}
ServerObject& ServerObject::putDouble(std::string_view key, double v) {
    return put(key, Value(v));
}
ServerObject& ServerObject::putUtfString(std::string_view key, std::string v) {
    return put(key, Value(std::move(v)));
}
ServerObject& ServerObject::putIntArray(std::string_view key, std::vector<std::int32_t> v) {
    return put(key, Value(std::move(v)));
}
ServerObject& ServerObject::putObject(std::string_view key, ServerObject v) {
    return put(key, Value(std::move(v)));
}
ServerObject& ServerObject::putArray(std::string_view key, ServerArray v) {
    return put(key, Value(std::move(v)));
}

// An absent key and a stored false look the same here; tryGetBool or contains tells them apart.
// The other get methods and their defaults work the same way.
bool ServerObject::getBool(std::string_view key) const {
    return tryGetBool(key).value_or(false);
}
std::int32_t ServerObject::getInt(std::string_view key) const {
    return tryGetInt(key).value_or(0);
}
std::int64_t ServerObject::getLong(std::string_view key) const {
    return tryGetLong(key).value_or(0);
}
double ServerObject::getDouble(std::string_view key) const {
    return tryGetDouble(key).value_or(0.0);
}
// The result refers either to the stored string or to kEmptyString, so copy it if the object may
// change while it is in use.
const std::string& ServerObject::getUtfString(std::string_view key) const {
    const std::string* s = tryGetUtfString(key);
    return s ? *s : kEmptyString;
}
const std::vector<std::int32_t>& ServerObject::getIntArray(std::string_view key) const {
    const auto* a = tryGetIntArray(key);
    return a ? *a : kEmptyIntArray;
}
ServerObject ServerObject::getObject(std::string_view key) const {
    const auto* o = tryGetObject(key);
    return o ? *o : ServerObject();
}
ServerArray ServerObject::getArray(std::string_view key) const {
    const auto* a = tryGetArray(key);
    return a ? *a : ServerArray();
}
ServerArray ServerObject::getSFSArray(std::string_view key) const {
    return getArray(key);
}

std::optional<bool> ServerObject::tryGetBool(std::string_view key) const {
    const bool* p = getAs<bool>(find(key));
    return p ? std::optional<bool>(*p) : std::nullopt;
}
std::optional<std::int32_t> ServerObject::tryGetInt(std::string_view key) const {
    const auto* p = getAs<std::int32_t>(find(key));
    return p ? std::optional<std::int32_t>(*p) : std::nullopt;
}
std::optional<std::int64_t> ServerObject::tryGetLong(std::string_view key) const {
    const auto* p = getAs<std::int64_t>(find(key));
    return p ? std::optional<std::int64_t>(*p) : std::nullopt;
}
std::optional<double> ServerObject::tryGetDouble(std::string_view key) const {
    const auto* p = getAs<double>(find(key));
    return p ? std::optional<double>(*p) : std::nullopt;
}
const std::string* ServerObject::tryGetUtfString(std::string_view key) const {
    return getAs<std::string>(find(key));
}
const std::vector<std::int32_t>* ServerObject::tryGetIntArray(std::string_view key) const {
    return getAs<std::vector<std::int32_t>>(find(key));
}
const ServerObject* ServerObject::tryGetObject(std::string_view key) const {
    return getAs<ServerObject>(find(key));
}
const ServerArray* ServerObject::tryGetArray(std::string_view key) const {
    return getAs<ServerArray>(find(key));
}

// With no Impl, begin and end are both null, which range-based for treats as an empty range.
const ServerObject::Entry* ServerObject::begin() const {
    return impl_ ? impl_->entries.data() : nullptr;
}
const ServerObject::Entry* ServerObject::end() const {
    return impl_ ? impl_->entries.data() + impl_->entries.size() : nullptr;
}

bool ServerObject::operator==(const ServerObject& other) const {
    if (impl_ == other.impl_) return true;
    if (size() != other.size()) return false;
    const Entry* a = begin();
    const Entry* b = other.begin();
    for (std::size_t i = 0; i < size(); ++i) {
        // Entries are compared position by position, so order counts: keys a, b do not equal keys
        // b, a, even with the same values.
        if (a[i].key != b[i].key || !(a[i].value == b[i].value)) return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// ServerArray

ServerArray::Impl& ServerArray::mut() {
    if (!impl_) {
        impl_ = detail::makeShared<Impl>();
    } else if (impl_.use_count() > 1) {
        impl_ = detail::makeShared<Impl>(*impl_);
    }
    return *impl_;
}

ServerArray ServerArray::ofStrings(const std::vector<std::string>& items) {
    ServerArray a;
    a.reserve(items.size());
    for (const auto& s : items) a.addUtfString(s);
    return a;
}

ServerArray ServerArray::ofObjects(const std::vector<ServerObject>& items) {
    ServerArray a;
    a.reserve(items.size());
    for (const auto& o : items) a.addObject(o);
    return a;
}

std::size_t ServerArray::size() const {
    return impl_ ? impl_->items.size() : 0;
}
const Value* ServerArray::at(std::size_t i) const {
    // A null impl_ makes size() 0, so every index fails the test before impl_ is dereferenced.
    return i < size() ? &impl_->items[i] : nullptr;
}
std::optional<ValueType> ServerArray::typeAt(std::size_t i) const {
    const Value* v = at(i);
    if (!v) return std::nullopt;
    return v->type();
}
void ServerArray::clear() {
    impl_.reset();
}
void ServerArray::reserve(std::size_t n) {
    mut().items.reserve(n);
}

ServerArray& ServerArray::add(Value v) {
    mut().items.push_back(std::move(v));
    return *this;
}
ServerArray& ServerArray::addBool(bool v) {
    return add(Value(v));
}
ServerArray& ServerArray::addInt(std::int32_t v) {
    return add(Value(v));
}
ServerArray& ServerArray::addLong(std::int64_t v) {
    return add(Value(v));
}
ServerArray& ServerArray::addDouble(double v) {
    return add(Value(v));
}
ServerArray& ServerArray::addUtfString(std::string v) {
    return add(Value(std::move(v)));
}
ServerArray& ServerArray::addIntArray(std::vector<std::int32_t> v) {
    return add(Value(std::move(v)));
}
ServerArray& ServerArray::addObject(ServerObject v) {
    return add(Value(std::move(v)));
}
ServerArray& ServerArray::addArray(ServerArray v) {
    return add(Value(std::move(v)));
}

// An index past the end gives the default and no error, so a loop has to stop at size() and cannot
// wait for a special value.
bool ServerArray::getBool(std::size_t i) const {
    const bool* p = getAs<bool>(at(i));
    return p ? *p : false;
}
std::int32_t ServerArray::getInt(std::size_t i) const {
    return tryGetInt(i).value_or(0);
}
std::int64_t ServerArray::getLong(std::size_t i) const {
    return tryGetLong(i).value_or(0);
}
double ServerArray::getDouble(std::size_t i) const {
    const double* p = getAs<double>(at(i));
    return p ? *p : 0.0;
}
const std::string& ServerArray::getUtfString(std::size_t i) const {
    const std::string* s = tryGetUtfString(i);
    return s ? *s : kEmptyString;
}
const std::vector<std::int32_t>& ServerArray::getIntArray(std::size_t i) const {
    const auto* p = getAs<std::vector<std::int32_t>>(at(i));
    return p ? *p : kEmptyIntArray;
}
ServerObject ServerArray::getObject(std::size_t i) const {
    const auto* o = tryGetObject(i);
    return o ? *o : ServerObject();
}
ServerArray ServerArray::getArray(std::size_t i) const {
    const auto* p = getAs<ServerArray>(at(i));
    return p ? *p : ServerArray();
}

std::optional<std::int32_t> ServerArray::tryGetInt(std::size_t i) const {
    const auto* p = getAs<std::int32_t>(at(i));
    return p ? std::optional<std::int32_t>(*p) : std::nullopt;
}
std::optional<std::int64_t> ServerArray::tryGetLong(std::size_t i) const {
    const auto* p = getAs<std::int64_t>(at(i));
    return p ? std::optional<std::int64_t>(*p) : std::nullopt;
}
const std::string* ServerArray::tryGetUtfString(std::size_t i) const {
    return getAs<std::string>(at(i));
}
const ServerObject* ServerArray::tryGetObject(std::size_t i) const {
    return getAs<ServerObject>(at(i));
}

std::vector<std::string> ServerArray::strings() const {
    std::vector<std::string> out;
    // Items that are not strings are skipped, so positions may shift: utf, int, utf gives two
    // strings, and the second comes from index 2.
    for (const auto& v : *this) {
        if (const auto* s = v.as<std::string>()) out.push_back(*s);
    }
    return out;
}

std::vector<ServerObject> ServerArray::objects() const {
    std::vector<ServerObject> out;
    for (const auto& v : *this) {
        if (const auto* o = v.as<ServerObject>()) out.push_back(*o);
    }
    return out;
}

const Value* ServerArray::begin() const {
    return impl_ ? impl_->items.data() : nullptr;
}
const Value* ServerArray::end() const {
    return impl_ ? impl_->items.data() + impl_->items.size() : nullptr;
}

bool ServerArray::operator==(const ServerArray& other) const {
    if (impl_ == other.impl_) return true;
    if (size() != other.size()) return false;
    for (std::size_t i = 0; i < size(); ++i) {
        // Getting here means the sizes match and are above 0, so neither impl_ is null.
        if (!(impl_->items[i] == other.impl_->items[i])) return false;
    }
    return true;
}

}  // namespace net
