/*
 * Fixes the contract of the typed containers ServerObject and ServerArray, and of the conversion
 * between GameRoom and its object form. A getter asked for the wrong type, key or index returns a
 * default instead of converting or failing, and the tryGet forms tell such a default from a stored
 * value. Copies are independent, keys keep their insertion order, and equality takes the value's
 * type into account.
 */
#include <gtest/gtest.h>

#include <thread>

#include "net/ServerObject.h"
#include "net/TypedJson.h"
#include "net/Types.h"

using namespace net;

namespace {

// Holds one key per value type. The default test below repeats these key names by hand, so a key
// added here has to be added there too.
ServerObject oneOfEach() {
    ServerObject o;
    o.putBool("b", true).putInt("i", 7).putLong("l", 9).putDouble("d", 1.5).putUtfString("s", "x");
    o.putIntArray("ia", {1, 2})
        .putObject("o", ServerObject().putInt("n", 1))
        .putArray("a", ServerArray().addInt(4));
    return o;
}

}  // namespace

TEST(ServerObject, WrongTypeOrMissingKeyGivesTheDocumentedDefault) {
    const ServerObject o = oneOfEach();
    for (const char* key : {"missing", "b", "i", "l", "d", "s", "ia", "o", "a"}) {
        SCOPED_TRACE(key);
        const std::string k = key;
        // Each key is read through every getter except the one for its own type. Reading i as a
        // long must give 0 and not 7, since even int and long do not convert. The missing key has
        // no type, so it passes through all eight checks.
        auto t = o.typeOf(key);
        if (t != ValueType::Bool) {
            EXPECT_FALSE(o.getBool(key));
        }
        if (t != ValueType::Int) {
            EXPECT_EQ(o.getInt(key), 0);
        }
        if (t != ValueType::Long) {
            EXPECT_EQ(o.getLong(key), 0);
        }
        if (t != ValueType::Double) {
            EXPECT_EQ(o.getDouble(key), 0.0);
        }
        if (t != ValueType::Utf) {
            EXPECT_EQ(o.getUtfString(key), "");
        }
        if (t != ValueType::IntArray) {
            EXPECT_TRUE(o.getIntArray(key).empty());
        }
        if (t != ValueType::Object) {
            EXPECT_TRUE(o.getObject(key).empty());
        }
        if (t != ValueType::Array) {
            EXPECT_TRUE(o.getArray(key).empty());
        }
        EXPECT_EQ(o.contains(key), k != "missing");
    }
    EXPECT_EQ(o.getInt("i"), 7);
    EXPECT_EQ(o.getLong("l"), 9);
    EXPECT_EQ(o.getObject("o").getInt("n"), 1);
    EXPECT_EQ(o.getArray("a").getInt(0), 4);
}

TEST(ServerObject, TryGetTellsADefaultFromARealValue) {
    ServerObject o;
    o.putInt("zero", 0).putUtfString("empty", "");
    EXPECT_EQ(o.tryGetInt("zero"), 0);
    EXPECT_FALSE(o.tryGetInt("nothing"));
    // The stored value is an int, so even a zero is not offered as a long.
    EXPECT_FALSE(o.tryGetLong("zero"));
    ASSERT_NE(o.tryGetUtfString("empty"), nullptr);
    EXPECT_EQ(o.tryGetUtfString("zero"), nullptr);
}

TEST(ServerObject, CopiesAreIndependentSnapshots) {
    ServerObject original = oneOfEach();
    ServerObject snapshot = original;
    // getObject gives a copy as well, so changing nested must not reach the object inside
    // snapshot.
    ServerObject nested = snapshot.getObject("o");

    original.putInt("i", 100).remove("s");
    nested.putInt("n", 2);

    EXPECT_EQ(snapshot.getInt("i"), 7);
    EXPECT_EQ(snapshot.getUtfString("s"), "x");
    EXPECT_EQ(snapshot.getObject("o").getInt("n"), 1);
    EXPECT_EQ(original.getInt("i"), 100);
    EXPECT_FALSE(original.contains("s"));
}

TEST(ServerObject, ReplacingAValueKeepsItsPlaceAndMayChangeItsType) {
    ServerObject o;
    o.putInt("a", 1).putInt("b", 2).putInt("c", 3);
    // The new type takes over the old slot: b stays between a and c, and the size stays 3.
    o.putLong("b", 5);
    EXPECT_EQ(o.keys(), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(o.typeOf("b"), ValueType::Long);
    EXPECT_EQ(o.size(), 3u);
}

TEST(ServerObject, LargeObjectsFindEveryKeyAfterRemovals) {
    // Large objects are looked up through an index; removal must keep it right.
    ServerObject o;
    for (int i = 0; i < 100; ++i) o.putInt("k" + std::to_string(i), i);
    // Removes 0, 3, 6 and so on up to 99, which is 34 keys and leaves 66.
    for (int i = 0; i < 100; i += 3) EXPECT_TRUE(o.remove("k" + std::to_string(i)));
    for (int i = 0; i < 100; ++i) {
        auto v = o.tryGetInt("k" + std::to_string(i));
        if (i % 3 == 0)
            EXPECT_FALSE(v) << i;
        else
            EXPECT_EQ(v, i);
    }
    // k50 survived the removals because 50 is not a multiple of 3, so this replaces its value and
    // the size stays 66.
    o.putInt("k50", -1);
    EXPECT_EQ(o.getInt("k50"), -1);
    EXPECT_EQ(o.size(), 66u);
}

TEST(ServerObject, EqualityKeepsIntAndLongApart) {
    ServerObject a, b;
    a.putInt("x", 1);
    b.putLong("x", 1);
    EXPECT_FALSE(a == b);
    // Replaces the long stored under the same key, after which type and value both match.
    b.putInt("x", 1);
    EXPECT_TRUE(a == b);
}

TEST(ServerArray, TypedElementsAndDefaults) {
    ServerArray a = ServerArray::ofStrings({"p", "q"});
    a.addInt(3).addObject(ServerObject().putInt("n", 1));
    EXPECT_EQ(a.size(), 4u);
    EXPECT_EQ(a.getUtfString(1), "q");
    EXPECT_EQ(a.getInt(2), 3);
    EXPECT_EQ(a.getInt(0), 0);
    EXPECT_EQ(a.getUtfString(99), "");
    EXPECT_FALSE(a.typeAt(99));
    // Returns the string elements alone, passing over the int and the object, just as objects()
    // picks out the one object.
    EXPECT_EQ(a.strings(), (std::vector<std::string>{"p", "q"}));
    ASSERT_EQ(a.objects().size(), 1u);
    EXPECT_EQ(a.objects()[0].getInt("n"), 1);
}

TEST(Types, RoomShapeRoundTripsAndToleratesJunk) {
    GameRoom room;
    room.id = 12;
    room.name = "king_3";
    room.groupId = "tier3";
    room.maxUsers = 4;
    room.users = {ServerUser{1, "ali", 0, {}}, ServerUser{2, "ayşe", 1, {}}};
    EXPECT_EQ(roomFromObject(toObject(room)), room);

    ServerObject junk;
    // The id is a string and not an int, so the room keeps -1. In users, the number 5 is skipped
    // because it is not an object, while the empty object still becomes a user with default
    // fields.
    junk.putUtfString("id", "12").putArray("users", ServerArray().addInt(5).addObject(ServerObject()));
    GameRoom r = roomFromObject(junk);
    EXPECT_EQ(r.id, -1);
    ASSERT_EQ(r.users.size(), 1u);
    EXPECT_EQ(r.users[0].name, "");
}

TEST(ServerObject, ValuesMayOutliveTheThreadThatMadeThem) {
    // Storage comes from per-thread caches; a value handed to another thread must still be freed
    // safely there and after its maker is gone.
    std::vector<ServerObject> made;
    std::thread maker([&] {
        for (int i = 0; i < 100; ++i) made.push_back(oneOfEach());
    });
    // The maker has ended, along with its thread-local storage, before its values are read and
    // freed on this thread.
    maker.join();
    for (const auto& o : made) EXPECT_EQ(o.getInt("i"), 7);
    made.clear();
    // Builds a new object after that cleanup, to see that this thread can still allocate and read
    // values correctly.
    ServerObject fresh = oneOfEach();
    EXPECT_EQ(fresh.getLong("l"), 9);
}
