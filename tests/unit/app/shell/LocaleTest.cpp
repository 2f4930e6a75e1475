/*
 * Checks translations from the file text up to the running controller. The first tests call the
 * static parse and fillParams directly; the fixture then writes small language files to a
 * temporary folder and starts controllers on them, with the chosen language kept in a
 * LocalDataController. Trace lines are captured, because a bad file is reported there and not
 * thrown at the caller. The last test loads the packaged files themselves.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "ShellTestKit.h"
#include "constants/C_Local.h"
#include "controllers/LocalDataController.h"
#include "controllers/LocaleController.h"
#include "runtime/AppFolder.h"
#include "runtime/Log.h"

namespace {

// Wraps entries in the declaration and root element that parse expects, so that a test spells out
// only what it is about.
std::string file(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<translations>\n" + body + "\n</translations>\n";
}

// Texts are joined with other texts on screen, so spaces at the ends count, whether written as a
// character reference or literally. T_Blank and T_Empty matter most: a parser that drops
// whitespace-only text would make them equal, and one that skips empty elements would lose
// T_Empty.
TEST(TranslationFile, WhitespaceIsKeptExactly) {
    auto table =
        LocaleController::parse(file("  <!-- a comment -->\n"
                                     "  <t id=\"T_EntryFee\">Entry Fee:&#32;</t>\n"
                                     "  <t id=\"T_LevelUp\">&#32;level&#32;</t>\n"
                                     "  <t id=\"T_Blank\">&#32;</t>\n"
                                     "  <t id=\"T_Lines\">one&#10;two</t>\n"
                                     "  <t id=\"T_Raw\">  spaced  </t>\n"
                                     "  <t id=\"T_Empty\"></t>\n"
                                     "  <t id=\"t_ok\">lower</t>\n"
                                     "  <t id=\"T_OK\">upper</t>\n"));
    EXPECT_EQ(table.at("T_EntryFee"), "Entry Fee: ");
    EXPECT_EQ(table.at("T_LevelUp"), " level ");
    EXPECT_EQ(table.at("T_Blank"), " ");
    EXPECT_EQ(table.at("T_Lines"), "one\ntwo");
    EXPECT_EQ(table.at("T_Raw"), "  spaced  ");
    EXPECT_EQ(table.at("T_Empty"), "");
    EXPECT_EQ(table.at("t_ok"), "lower");  // keys are case-sensitive
    EXPECT_EQ(table.at("T_OK"), "upper");
}

// A repeated key refuses the whole file instead of letting the first or last entry win. The
// message is matched as a substring, so the parser may add details; an exception of another type
// is not caught here and fails the test.
TEST(TranslationFile, RefusesWhatIsNotATranslationFile) {
    const std::pair<std::string, std::string> cases[] = {
        {file("<t id=\"T_A\">a</t><t id=\"T_B\">b</t><t id=\"T_A\">again</t>"),
         "Duplicate locale resource ID: T_A"},
        {"<translations><t id=\"T_A\">a</t>", "not XML"},
        {"", "not XML"},
        {"<texts><t id=\"T_A\">a</t></texts>", "root element"},
    };
    for (const auto& [xml, message] : cases) {
        try {
            LocaleController::parse(xml);
            ADD_FAILURE() << "accepted: " << xml;
        } catch (const TranslationFileError& e) {
            EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
        }
    }
}

// Placeholders have the form %N$s with N counted from 1. With the list A, B, the number 3 is
// clamped to 2 and gives B, while 0 is clamped to 1 and gives A. An empty list leaves the text
// alone, but a list holding one empty string replaces the placeholder with nothing. Anything that
// lacks the digits, the dollar or the final s is ordinary text.
TEST(TranslationParams, FilledInOnePassAndClampedToTheList) {
    const std::vector<std::string> ab = {"A", "B"};
    struct Case {
        const char* text;
        std::vector<std::string> params;
        const char* out;
    };
    const Case cases[] = {
        {"%2$s before %1$s", ab, "B before A"},
        {"%3$s", ab, "B"},                     // beyond the list: the last
        {"%0$s", ab, "A"},                     // below 1: the first
        {"%99999999999999999999$s", ab, "B"},  // no overflow
        {"%1$s%1$s", {"x"}, "xx"},
        {"%1$s", {"%2$s"}, "%2$s"},  // one pass: a parameter is not filled again
        {"no placeholder", ab, "no placeholder"},
        {"100% sure, %$s, %1s, %1$", ab, "100% sure, %$s, %1s, %1$"},
        {"%1$s wants to be your friend.", {}, "%1$s wants to be your friend."},  // no list: as written
        {"%1$s", {""}, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(LocaleController::fillParams(c.text, c.params), c.out) << c.text;
}

class LocaleFixture : public ::testing::Test {
protected:
    // The three files differ on purpose: only tr.xml has T_Invite, which shows whether old entries
    // survive a switch, and ar.xml repeats T_OK, so that loading it fails.
    void SetUp() override {
        runtime::setTraceSink([this](std::string_view line) { traces.emplace_back(line); });
        dir.write("translations/tr.xml",
                  file("<t id=\"T_OK\">Tamam</t><t id=\"T_Invite\">%1$s davet etti</t>"));
        dir.write("translations/en.xml", file("<t id=\"T_OK\">OK</t>"));
        dir.write("translations/ar.xml", file("<t id=\"T_OK\">حسنا</t><t id=\"T_OK\">twice</t>"));
        local = std::make_shared<LocalDataController>(dir.path() / "store");
    }
    // The sink holds a pointer to this fixture and is global, so it must be removed before the
    // fixture is destroyed.
    void TearDown() override { runtime::setTraceSink({}); }

    // Each call is a new launch over the same stored values. The store is handed over before
    // postConstruct, so the saved language is there when the controller starts up.
    std::shared_ptr<LocaleController> start() {
        auto locale = std::make_shared<LocaleController>(dir.path() / "translations");
        locale->localData = local;
        locale->postConstruct();
        return locale;
    }

    // Declared first and so destroyed last: the folder is removed only after the store that lives
    // in it is gone.
    shelltest::TempDir dir;
    std::shared_ptr<LocalDataController> local;
    std::vector<std::string> traces;
};

TEST_F(LocaleFixture, FirstStartIsTurkishAndStoresNothing) {
    auto locale = start();
    EXPECT_EQ(locale->currentLocale(), "tr");
    EXPECT_EQ(locale->getTranslation("T_OK"), "Tamam");
    EXPECT_EQ(locale->getTranslation("T_Invite", {"Ali"}), "Ali davet etti");
    // An unknown key is returned as it is, and the parameters are ignored.
    EXPECT_EQ(locale->getTranslation("T_Nowhere", {"Ali"}), "T_Nowhere");
    // The default is not written, so a stored language means that the user chose one.
    EXPECT_FALSE(local->getValue(C_Local::LANGUAGE));
}

TEST_F(LocaleFixture, StoredLanguageIsUsedAndUnknownCodesIgnored) {
    local->saveValue(C_Local::LANGUAGE, "en");
    EXPECT_EQ(start()->getTranslation("T_OK"), "OK");
    local->saveValue(C_Local::LANGUAGE, "de");
    auto locale = start();
    EXPECT_EQ(locale->currentLocale(), "tr");
    EXPECT_EQ(locale->getTranslation("T_OK"), "Tamam");
    EXPECT_EQ(local->getValue(C_Local::LANGUAGE), "de");  // left as it was
}

// setLocale takes an index into the list of languages: 0 is tr, 1 is en, 2 is ar.
TEST_F(LocaleFixture, SwitchingStoresTheChoiceAndTheSameChoiceDoesNothing) {
    auto locale = start();
    locale->setLocale(1);
    EXPECT_EQ(locale->currentLocale(), "en");
    EXPECT_EQ(locale->getTranslation("T_OK"), "OK");
    EXPECT_EQ(locale->getTranslation("T_Invite"), "T_Invite");  // the table is rebuilt whole
    EXPECT_EQ(local->getValue(C_Local::LANGUAGE), "en");

    // Choosing the current language does not even read the file again.
    dir.write("translations/en.xml", file("<t id=\"T_OK\">changed</t>"));
    // The marker would be overwritten if the call stored the language again, just as the changed
    // file would show up if it were read again.
    local->saveValue(C_Local::LANGUAGE, "marker");
    locale->setLocale(1);
    EXPECT_EQ(locale->getTranslation("T_OK"), "OK");
    EXPECT_EQ(local->getValue(C_Local::LANGUAGE), "marker");

    // Indexes outside the list are ignored and the language stays as it was.
    locale->setLocale(7);
    locale->setLocale(-1);
    EXPECT_EQ(locale->currentLocale(), "en");
}

// The new file has to load completely before anything changes. Otherwise the language, the texts
// and the stored choice could disagree, and the next start would pick the broken file.
TEST_F(LocaleFixture, BrokenFileKeepsTheTextsLoadedBefore) {
    auto locale = start();
    // Drops whatever the start traced, so that the count below covers the switch alone.
    traces.clear();
    locale->setLocale(2);  // ar.xml repeats a key
    EXPECT_EQ(locale->currentLocale(), "tr");
    EXPECT_EQ(locale->getTranslation("T_OK"), "Tamam");
    EXPECT_FALSE(local->getValue(C_Local::LANGUAGE));
    // Stops the test here when the trace is missing, because the next line reads the first
    // element.
    ASSERT_EQ(traces.size(), 1u);
    EXPECT_NE(traces[0].find("Duplicate locale resource ID: T_OK"), std::string::npos);
}

// With no earlier table to fall back on, the controller still starts in tr and shows keys instead
// of texts. Each bad file is reported once per start, not once per lookup.
TEST_F(LocaleFixture, MissingOrMalformedFileAtStartShowsKeys) {
    for (const char* bytes : {"", "<translations><t id=", "\x89PNG\r\n"}) {
        dir.write("translations/tr.xml", bytes);
        traces.clear();
        auto locale = start();
        EXPECT_EQ(locale->currentLocale(), "tr");
        EXPECT_EQ(locale->getTranslation("T_OK"), "T_OK");
        EXPECT_EQ(traces.size(), 1u);
    }
    std::filesystem::remove(dir.path() / "translations" / "tr.xml");
    EXPECT_EQ(start()->getTranslation("T_OK"), "T_OK");
}

// The packaged files must load: a repeated key in one of them would leave that language blank.
TEST(PackagedTranslations, EveryLanguageLoadsWithTheSameKeys) {
    auto folder = runtime::AppFolder::get().resolve("translations");
    // An ASSERT, because the folder is dereferenced below and the other checks mean nothing
    // without the files.
    ASSERT_TRUE(folder && std::filesystem::exists(*folder / "tr.xml")) << "no packaged translations";
    std::vector<LocaleController::Table> tables;
    for (const char* code : LocaleController::LOCALES) {
        std::ifstream in(*folder / (std::string(code) + ".xml"), std::ios::binary);
        std::string xml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A missing file reads as an empty string, which parse refuses, so it fails here too.
        // Stopping at the first failure also keeps the tables in the order of LOCALES, on which
        // the indexes below rely.
        ASSERT_NO_THROW(tables.push_back(LocaleController::parse(xml))) << code;
    }
    // Turkish is the reference: each of its keys must exist in the other two, or players there
    // would see the bare key.
    for (const auto& [key, text] : tables[0]) {
        EXPECT_TRUE(tables[1].count(key)) << "en lacks " << key;
        EXPECT_TRUE(tables[2].count(key)) << "ar lacks " << key;
    }
    EXPECT_EQ(tables[0].at("T_OK").empty(), false);
    // Guards the space at the end of a real label, which would be lost if the file or the parser
    // trimmed its texts.
    EXPECT_EQ(tables[1].at("T_EntryFee").back(), ' ');
}

}  // namespace
