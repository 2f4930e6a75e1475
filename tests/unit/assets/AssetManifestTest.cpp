// Every id the app looks up exists in the packaged assets and in each of the three languages.
#include <SDL.h>
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <fstream>
#include <pugixml.hpp>
#include <regex>
#include <sstream>

#include "AssetTestSupport.h"

namespace assets_test {
namespace {

class AssetManifest : public ::testing::Test {
protected:
    // The skip keeps a checkout without baked assets from failing. The check on the textures
    // matters because an unreadable manifest yields an empty map, and the loops over its groups
    // would then pass without testing anything.
    void SetUp() override {
        if (!fs::is_directory(kAssetDir / "textures")) GTEST_SKIP() << "assets not baked in " << kAssetDir;
        manifest_ = readManifest(kAssetSrc / "manifest.txt");
        ASSERT_FALSE(manifest_["textures"].empty());
    }
    // Not const, because the tests read it with operator[], which yields an empty list for a group
    // the manifest does not have.
    std::map<std::string, std::vector<std::string>> manifest_;
};

TEST_F(AssetManifest, EveryTextureIdIsPackaged) {
    const auto packaged = packagedTextureIds(kAssetDir);
    for (const auto& id : manifest_["textures"]) EXPECT_TRUE(packaged.count(id)) << "missing texture " << id;
    // Checked by name, so it holds whether or not the manifest lists this texture.
    EXPECT_TRUE(packaged.count("empty_texture")) << "the fallback texture must be packaged";
}

TEST_F(AssetManifest, EverySoundIsAReadableWave) {
    // The fixed count catches a sound dropped from the manifest, which the loop could not notice.
    // It has to change together with the manifest.
    ASSERT_EQ(manifest_["sounds"].size(), 8u);
    for (const auto& id : manifest_["sounds"]) {
        const auto file = kAssetDir / "audio" / (id + ".wav");
        SDL_AudioSpec spec;
        Uint8* data = nullptr;
        Uint32 length = 0;
        // SDL allocates the samples, so they are given back with SDL_FreeWAV below. When loading
        // fails, the assertion leaves the test with nothing to free.
        ASSERT_NE(SDL_LoadWAV(file.c_str(), &spec, &data, &length), nullptr)
            << file << ": " << SDL_GetError();
        EXPECT_GT(length, 0u) << id;
        EXPECT_EQ(spec.channels, 1) << id;
        SDL_FreeWAV(data);
    }
}

TEST_F(AssetManifest, EveryFontFamilyMapsToAFontThatOpens) {
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file((kAssetDir / "fonts" / "fonts.xml").c_str()));
    std::map<std::string, std::string> files;
    // A family listed twice keeps the file of its last entry.
    for (auto font : doc.child("fonts").children("font"))
        files[font.attribute("family").as_string()] = font.attribute("file").as_string();
    ASSERT_EQ(TTF_Init(), 0);
    for (const auto& family : manifest_["fonts"]) {
        ASSERT_TRUE(files.count(family)) << "no file for the font family " << family;
        TTF_Font* font = TTF_OpenFont((kAssetDir / "fonts" / files[family]).c_str(), 24);
        EXPECT_NE(font, nullptr) << family << ": " << TTF_GetError();
        if (font) TTF_CloseFont(font);
    }
    TTF_Quit();
}

TEST_F(AssetManifest, ServerConfigListsItsSettingsInOrder) {
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file((kAssetDir / "server-config.xml").c_str()));
    // A list of pairs and not a map, so that the comparison also catches a changed order or a
    // repeated setting. Values are compared as text: "0500" would not pass for "500".
    std::vector<std::pair<std::string, std::string>> got;
    for (auto child : doc.child("ServerClientConfig").children())
        got.emplace_back(child.name(), child.text().get());
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"ip", "127.0.0.1"},         {"port", "9933"},     {"zone", "King"},
        {"debug", "false"},          {"httpPort", "8080"}, {"useTunnel", "true"},
        {"tunnelPollingRate", "500"}};
    EXPECT_EQ(got, expected);
}

// ---- translations, one case per packaged language

class Translations : public AssetManifest, public ::testing::WithParamInterface<const char*> {};

// Collects the numbered parameters of a text, such as %1$s. A set is enough because a translation
// may reorder or repeat them: "%2$s: %1$s" matches an English "%1$s has %2$s", but a text without
// %2$s does not. A plain %s has no number and is not collected.
std::set<std::string> placeholders(const std::string& text) {
    static const std::regex placeholder(R"(%[0-9]+\$s)");
    std::set<std::string> found;
    for (std::sregex_iterator it(text.begin(), text.end(), placeholder), end; it != end; ++it)
        found.insert(it->str());
    return found;
}

TEST_P(Translations, HoldEveryKeyOnceWithTheEnglishParameters) {
    std::vector<std::string> errors;
    const auto table =
        readTranslations(kAssetDir / "translations" / (std::string(GetParam()) + ".xml"), errors);
    // Errors of both files go into one list, so a duplicate key in en.xml fails the case of every
    // language.
    const auto english = readTranslations(kAssetDir / "translations" / "en.xml", errors);
    // The message is evaluated just when the check fails, and then the list has a first entry.
    EXPECT_TRUE(errors.empty()) << errors.front();
    for (const auto& key : manifest_["translations"]) {
        auto it = table.find(key);
        if (it == table.end()) {
            // Reported without ending the test, so one run names every key a language lacks.
            ADD_FAILURE() << GetParam() << " lacks " << key;
            continue;
        }
        EXPECT_FALSE(it->second.empty()) << GetParam() << " " << key;
        // A key missing in English is reported by the "en" case itself; the other languages then
        // have nothing to compare with.
        if (english.count(key)) {
            EXPECT_EQ(placeholders(it->second), placeholders(english.at(key))) << key;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, Translations, ::testing::Values("tr", "en", "ar"));

TEST_F(AssetManifest, SignificantBlanksSurviveInTheFiles) {
    std::vector<std::string> errors;
    const auto en = readTranslations(kAssetDir / "translations" / "en.xml", errors);
    const auto ar = readTranslations(kAssetDir / "translations" / "ar.xml", errors);
    ASSERT_TRUE(errors.empty());
    // These blanks are part of the text, so an editor or a parser that trims them would change
    // what the player reads. The other three entries guard the blank at the end alone.
    EXPECT_EQ(en.at("T_LevelUp"), " Congratulations, you are now level ");
    EXPECT_EQ(en.at("T_EntryFee").back(), ' ');
    EXPECT_EQ(ar.at("T_Confirm"), "وافق ");
    EXPECT_EQ(ar.at("T_CollectGiftNow"), "إجمع ");
}

// ---- the app's own code

TEST(AppCodeScan, FindsLiteralLookupsOfEveryKind) {
    // "redBut" is not a first argument and is found by its ending, while "tier_symbol_" is just
    // the literal start of an id put together at run time. "okBut" and "lobbyBut" have the same
    // ending but name objects, so they must not appear among the textures.
    const std::string code = R"(
        auto bg = assets->getTexture("lobbyBg");
        auto b = factory->getButton(20, 10, locale->getTranslation("T_Lobby"), "redBut");
        sound->playSound("click");
        auto icon = assets->getImage("tier_symbol_" + std::to_string(tier) + "_icon");
        label->setText(locale->getTranslation("ContractName_" + std::to_string(id)));
        log("not an id: centre");
        okButton->setName("okBut");
        auto* lobby = root->findByName("lobbyBut");
    )";
    const Lookups found = scanSource(code);
    EXPECT_EQ(found.textures, (std::set<std::string>{"lobbyBg", "redBut", "tier_symbol_"}));
    EXPECT_EQ(found.sounds, (std::set<std::string>{"click"}));
    EXPECT_EQ(found.keys, (std::set<std::string>{"T_Lobby", "ContractName_"}));
}

TEST(AppCodeScan, PrefixesCountOnlyWhenSomeIdCompletesThem) {
    const std::set<std::string> known = {"tier_symbol_0", "tier_symbol_0_icon", "greenBut"};
    EXPECT_TRUE(knownOrPrefix("greenBut", known));
    EXPECT_TRUE(knownOrPrefix("tier_symbol_", known));
    // The match works in one direction: "greenButton" is longer than the known "greenBut", and no
    // known id begins with it.
    EXPECT_FALSE(knownOrPrefix("greenButton", known));
    EXPECT_FALSE(knownOrPrefix("tierSymbol_", known));
}

TEST_F(AssetManifest, EveryIdTheAppCodeLooksUpIsPackaged) {
    if (!fs::is_directory(kAppDir)) GTEST_SKIP() << "no app code yet";
    const auto textures = packagedTextureIds(kAssetDir);
    const std::set<std::string> sounds(manifest_["sounds"].begin(), manifest_["sounds"].end());
    std::vector<std::map<std::string, std::string>> languages;
    std::vector<std::string> errors;
    // The order gives the index in the failure message below: 0 is "tr", 1 is "en", 2 is "ar".
    for (const char* lang : {"tr", "en", "ar"})
        languages.push_back(
            readTranslations(kAssetDir / "translations" / (std::string(lang) + ".xml"), errors));
    int files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(kAppDir)) {
        const auto ext = entry.path().extension();
        if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
        ++files;
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        // Works on the text of the file alone, so lookups in comments or in disabled code count as
        // well.
        const Lookups found = scanSource(text.str());
        const std::string where = fs::relative(entry.path(), kAppDir).string();
        for (const auto& id : found.textures)
            EXPECT_TRUE(knownOrPrefix(id, textures)) << where << " looks up the texture " << id;
        // Sounds need an exact match. Unlike textures and keys, an id put together from a literal
        // prefix would fail here.
        for (const auto& id : found.sounds)
            EXPECT_TRUE(sounds.count(id)) << where << " plays the sound " << id;
        for (const auto& key : found.keys) {
            for (size_t i = 0; i < languages.size(); ++i) {
                std::set<std::string> keys;
                for (const auto& [k, v] : languages[i]) keys.insert(k);
                // The bare "T_" names no particular key, so it passes without a lookup.
                EXPECT_TRUE(key == "T_" || knownOrPrefix(key, keys))
                    << where << " uses the key " << key << " missing from language " << i;
            }
        }
    }
    // Goes into the test report and has no influence on the result.
    RecordProperty("scanned_files", files);
}

}  // namespace
}  // namespace assets_test
