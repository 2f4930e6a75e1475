/*
 * Covers a key-value store of strings that lives in memory and is saved to one JSON file per name.
 * A save writes a temporary file and then renames it over the old one, so the tests open a second
 * store on the same folder to see what really arrived. Damaged files, a crash in the middle of a
 * save and a save that cannot succeed are checked for what remains on disk or in memory.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "TestSupport.h"
#include "runtime/LocalStore.h"

namespace {

using runtime::LocalStore;
using testsupport::TempDir;
using testsupport::TraceCapture;

class LocalStoreTest : public ::testing::Test {
  protected:
    TempDir dir;
    const std::string name = "com.corvik.Pelloran";
    std::filesystem::path file() const { return dir.path() / (name + ".json"); }
};

TEST_F(LocalStoreTest, RoundTripKeepsUnicodeEmptyAndOverwrittenValues) {
    {
        LocalStore store(name, dir.path());
        EXPECT_EQ(store.size(), 0u);  // no file yet: empty, no error
        store.set("LANGUAGE", "ar");
        store.set("greeting", "Merhaba dünya — مرحبا 🂡");
        store.set("SHOW_FB_PROMPT", "");
        store.set("sndVol", "0.4");
        store.set("sndVol", "0");
        store.set("quote\"and\\slash\nnewline", "x");
        store.set("gone", "soon");
        EXPECT_TRUE(store.remove("gone"));
        EXPECT_FALSE(store.remove("never"));
        ASSERT_TRUE(store.flush());
        EXPECT_FALSE(store.dirty());
    }
    // The first store is out of scope by now, so everything read here came through the file.
    LocalStore again(name, dir.path());
    EXPECT_EQ(again.get("greeting"), "Merhaba dünya — مرحبا 🂡");
    // An empty value must stay distinct from a missing key, so presence is checked before the
    // content.
    ASSERT_TRUE(again.get("SHOW_FB_PROMPT").has_value());
    EXPECT_EQ(*again.get("SHOW_FB_PROMPT"), "");
    EXPECT_EQ(again.get("sndVol"), "0");
    EXPECT_EQ(again.get("quote\"and\\slash\nnewline"), "x");
    EXPECT_FALSE(again.get("gone").has_value());
    // Keys come back sorted by byte, not in insertion order, which puts upper-case names before
    // lower-case ones.
    EXPECT_EQ(again.keys(), (std::vector<std::string>{"LANGUAGE", "SHOW_FB_PROMPT", "greeting",
                                                      "quote\"and\\slash\nnewline", "sndVol"}));
}

TEST_F(LocalStoreTest, ChangesReachTheFileOnlyAtFlush) {
    LocalStore store(name, dir.path());
    store.set("a", "1");
    ASSERT_TRUE(store.flush());
    store.remove("a");
    store.set("b", "2");
    EXPECT_EQ(LocalStore(name, dir.path()).keys(), std::vector<std::string>{"a"});
    store.clear();
    ASSERT_TRUE(store.flush());
    EXPECT_EQ(LocalStore(name, dir.path()).size(), 0u);
}

TEST_F(LocalStoreTest, InvalidUtf8IsWrittenAsReplacementCharacter) {
    LocalStore store(name, dir.path());
    // The literal is split because a hex escape takes all hex digits that follow, and b is one.
    // The byte 0xFF cannot occur in UTF-8, so saving turns it into U+FFFD, the bytes EF BF BD.
    store.set("bad", std::string("a\xff"
                                 "b"));
    ASSERT_TRUE(store.flush());
    EXPECT_EQ(LocalStore(name, dir.path()).get("bad"),
              "a\xEF\xBF\xBD"
              "b");
}

TEST_F(LocalStoreTest, CrashBeforeRenameLeavesTheOldStore) {
    {
        LocalStore store(name, dir.path());
        store.set("deviceId", "old");
        ASSERT_TRUE(store.flush());
    }
    // The child dies exactly between the synced temporary file and the rename.
    struct Crashing : LocalStore {
        using LocalStore::LocalStore;
        // _Exit runs no destructors, so the child neither tidies up its temporary file nor deletes
        // the folder it shares with the parent through dir. The code 7 tells this exit from
        // others.
        void beforeCommit(const std::filesystem::path&) override { std::_Exit(7); }
    };
    // The default "fast" death-test style forks, so the child writes into this test's folder.
    EXPECT_EXIT(
        {
            Crashing store(name, dir.path());
            store.set("deviceId", "new");
            store.flush();
        },
        ::testing::ExitedWithCode(7), "");

    bool strayTemp = false;
    for (auto& e : std::filesystem::directory_iterator(dir.path())) {
        strayTemp |= e.path().filename().string().find(".tmp-") != std::string::npos;
    }
    // This has to be checked before the next store is opened, because opening one removes such
    // leftovers.
    EXPECT_TRUE(strayTemp) << "the child should have left its temporary file behind";

    LocalStore after(name, dir.path());
    EXPECT_EQ(after.get("deviceId"), "old");
    for (auto& e : std::filesystem::directory_iterator(dir.path())) {
        EXPECT_EQ(e.path().filename().string().find(".tmp-"), std::string::npos) << "leftover not cleaned";
    }
}

struct CorruptCase {
    const char* label;
    const char* contents;
};

// Names the case in failure messages instead of dumping its bytes.
void PrintTo(const CorruptCase& c, std::ostream* os) {
    *os << c.label;
}

// Takes the folder and the name from the plain fixture and adds the parameter, which is what
// WithParamInterface is for.
class CorruptStoreTest : public LocalStoreTest, public ::testing::WithParamInterface<CorruptCase> {};

TEST_P(CorruptStoreTest, GivesEmptyStoreOneTraceAndKeepsTheFileAside) {
    dir.write(name + ".json", GetParam().contents);
    TraceCapture traces;
    LocalStore store(name, dir.path());
    EXPECT_EQ(store.size(), 0u);
    EXPECT_TRUE(store.loadedCorruptFile());
    EXPECT_EQ(traces.lines().size(), 1u);
    EXPECT_EQ(traces.count(name), 1u);
    // Nothing on disk changes until the next save, and that save does not destroy the bad file.
    EXPECT_EQ(dir.read(name + ".json"), GetParam().contents);
    store.set("LANGUAGE", "en");
    ASSERT_TRUE(store.flush());
    std::string aside;
    for (auto& e : std::filesystem::directory_iterator(dir.path())) {
        // The test knows only the prefix of the set-aside file, so it finds the full name by
        // listing the folder.
        if (e.path().filename().string().starts_with(name + ".json.corrupt-"))
            aside = e.path().filename().string();
    }
    ASSERT_FALSE(aside.empty());
    EXPECT_EQ(dir.read(aside), GetParam().contents);
    EXPECT_EQ(LocalStore(name, dir.path()).get("LANGUAGE"), "en");
}

INSTANTIATE_TEST_SUITE_P(
    Files, CorruptStoreTest,
    ::testing::Values(
        CorruptCase{"Truncated", R"({"format":"king-local-store","version":1,"values":{"a":)"},
        CorruptCase{"Binary", "\x01\x02garbage"}, CorruptCase{"Empty", ""},
        CorruptCase{"NotAnObject", "[1,2,3]"}, CorruptCase{"OtherFormat", R"({"values":{"a":"b"}})"},
        CorruptCase{"FormatNotAString", R"({"format":{"a":"b"},"version":1,"values":{}})"},
        CorruptCase{"FutureVersion", R"({"format":"king-local-store","version":2,"values":{}})"},
        CorruptCase{"ValuesNotObject", R"({"format":"king-local-store","version":1,"values":[]})"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(LocalStoreTest, NonStringValuesAreDroppedAndTheRestKept) {
    dir.write(name + ".json",
              R"({"format":"king-local-store","version":1,"values":{"a":"1","n":5,"o":{},"b":"2"}})");
    TraceCapture traces;
    LocalStore store(name, dir.path());
    // One bad entry does not condemn the file: the number and the object are dropped and counted
    // in a single trace, and the two strings survive.
    EXPECT_FALSE(store.loadedCorruptFile());
    EXPECT_EQ(store.keys(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(traces.count("2 value(s)"), 1u);
}

TEST_F(LocalStoreTest, FailedSaveKeepsValuesInMemory) {
    // A file where the folder should be: the folder cannot be created.
    dir.write("blocked", "x");
    TraceCapture traces;
    // Opening a store on an impossible folder must succeed; the failure shows only at flush, and
    // the data stays marked as unsaved.
    LocalStore store(name, dir.path() / "blocked");
    store.set("k", "v");
    EXPECT_FALSE(store.flush());
    EXPECT_TRUE(store.dirty());
    EXPECT_EQ(store.get("k"), "v");
    EXPECT_EQ(traces.count("cannot save"), 1u);
}

TEST(LocalStoreName, NamesThatWouldBePathsAreRefused) {
    // The name becomes part of a file name, so the check and the constructor both refuse
    // separators, a leading dot, spaces, line breaks and the empty string.
    for (const char* bad : {"", "../x", "a/b", ".hidden", "a b", "x\n"}) {
        EXPECT_FALSE(LocalStore::validName(bad)) << bad;
        EXPECT_THROW(LocalStore(bad, "/nonexistent"), std::invalid_argument) << bad;
    }
    EXPECT_TRUE(LocalStore::validName("com.corvik.Pelloran"));
}

}  // namespace
