/*
 * Loads one language's texts into a table and answers lookups from it. At start postConstruct
 * picks the stored language and loads its file; later setLocale loads another, records the choice
 * and has the current screen rebuilt. Loading parses the whole file into a new table before
 * replacing the old one, so a bad file never leaves a half-filled table. Lookups go through
 * getTranslation, which fills numbered placeholders with fillParams.
 */
#include "controllers/LocaleController.h"

#include <algorithm>
#include <fstream>
#include <pugixml.hpp>
#include <sstream>

#include "constants/C_Local.h"
#include "controllers/BaseGameController.h"
#include "controllers/LocalDataController.h"
#include "runtime/AppFolder.h"
#include "runtime/Log.h"

namespace {
// Far above the packaged files; a bigger file is not a translation file.
constexpr std::uintmax_t kMaxFileBytes = 8u << 20;

// Gathers text in document order at every depth, so "a<b>b</b>c" gives "abc". Other node kinds,
// such as comments, add nothing.
void collectText(const pugi::xml_node& node, std::string& out) {
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
        if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata)
            out += c.value();
        else if (c.type() == pugi::node_element)
            collectText(c, out);
    }
}

// When the app folder cannot resolve the name, the relative path is taken from the process's
// working directory.
std::filesystem::path defaultFolder() {
    auto p = runtime::AppFolder::get().resolve("translations");
    return p ? *p : std::filesystem::path("translations");
}
}  // namespace

LocaleController::LocaleController(std::optional<std::filesystem::path> folder)
    : folder_(folder ? *folder : defaultFolder()) {}

void LocaleController::postConstruct() {
    std::string code = LOCALES[0];
    if (localData) {
        auto stored = localData->getValue(C_Local::LANGUAGE, false);
        // The stored value becomes part of a file name, so it is used only when it equals an entry
        // of LOCALES.
        if (stored && std::find_if(LOCALES.begin(), LOCALES.end(),
                                   [&](const char* c) { return *stored == c; }) != LOCALES.end())
            code = *stored;
    }
    // A file that cannot be read leaves the table empty: every text then shows its key.
    load(code);
    current_ = code;
}

LocaleController::Table LocaleController::parse(std::string_view xml) {
    pugi::xml_document doc;
    // Whitespace-only texts (a lone "&#32;") are texts too.
    const unsigned opts = pugi::parse_default | pugi::parse_ws_pcdata;
    // The encoding is fixed to UTF-8, so pugixml does not try to detect another one.
    pugi::xml_parse_result res = doc.load_buffer(xml.data(), xml.size(), opts, pugi::encoding_utf8);
    if (!res) throw TranslationFileError(std::string("not XML: ") + res.description());
    pugi::xml_node root = doc.document_element();
    if (std::string_view(root.name()) != "translations")
        throw TranslationFileError("the root element is not <translations>");
    Table table;
    for (pugi::xml_node t = root.child("t"); t; t = t.next_sibling("t")) {
        // A missing id attribute reads as an empty key, so a second <t> without an id counts as a
        // duplicate.
        std::string key = t.attribute("id").value();
        std::string text;
        collectText(t, text);
        // emplace does not overwrite, and its false result is what reveals a repeated key. One
        // repeat rejects the whole file.
        if (!table.emplace(key, std::move(text)).second)
            throw TranslationFileError("Duplicate locale resource ID: " + key);
    }
    return table;
}

bool LocaleController::load(const std::string& code) {
    const std::filesystem::path file = folder_ / (code + ".xml");
    try {
        std::error_code ec;
        // The error_code form reports a missing file without throwing a filesystem_error, which
        // the catch below would not handle.
        const auto size = std::filesystem::file_size(file, ec);
        if (ec) throw TranslationFileError("cannot be read");
        // The size is checked before reading, so an oversized file is never brought into memory.
        if (size > kMaxFileBytes) throw TranslationFileError("too large");
        std::ifstream in(file, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        if (!in) throw TranslationFileError("cannot be read");
        // parse throws before the assignment happens, which is what keeps the old texts on
        // failure.
        table_ = parse(bytes.str());
        return true;
    } catch (const TranslationFileError& e) {
        runtime::trace("translations: " + file.string() + ": " + e.what() +
                       "; keeping the texts loaded before");
        return false;
    }
}

// Scans once from left to right and does not rescan inserted text, so a "%1$s" inside a parameter
// stays as it is. With {"a", "b"}, "%2$s-%1$s" gives "b-a". A percent sign that does not start a
// full placeholder, as in "50% off", is copied like any other character.
std::string LocaleController::fillParams(const std::string& text, const std::vector<std::string>& params) {
    if (params.empty()) return text;
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '%') {
            std::size_t j = i + 1;
            std::size_t n = 0;
            while (j < text.size() && text[j] >= '0' && text[j] <= '9') {
                // Beyond the list counts as the last one, so a huge number need not be exact.
                n = std::min<std::size_t>(n * 10 + static_cast<std::size_t>(text[j] - '0'), params.size());
                ++j;
            }
            // At least one digit is required. j is at most text.size(), a position compare
            // accepts, so a text ending in "%1" simply does not match.
            if (j > i + 1 && text.compare(j, 2, "$s") == 0) {
                // Numbers count from 1 and the vector from 0; "%0$s" is taken as the first
                // parameter.
                const std::size_t index = n == 0 ? 0 : std::min(n - 1, params.size() - 1);
                out += params[index];
                i = j + 2;
                continue;
            }
        }
        out += text[i++];
    }
    return out;
}

std::string LocaleController::getTranslation(const std::string& key,
                                             const std::vector<std::string>& params) const {
    auto it = table_.find(key);
    if (it == table_.end()) return key;
    return fillParams(it->second, params);
}

void LocaleController::setLocale(int requestedLocaleIndex) {
    if (requestedLocaleIndex < 0 || requestedLocaleIndex >= static_cast<int>(LOCALES.size())) {
        runtime::trace("translations: no language " + std::to_string(requestedLocaleIndex));
        return;
    }
    const std::string code = LOCALES[static_cast<std::size_t>(requestedLocaleIndex)];
    if (code == current_) return;
    // The load comes before any state changes, so on failure current_, the stored choice and the
    // screen still match the texts in use.
    if (!load(code)) return;
    current_ = code;
    if (localData) localData->saveValue(C_Local::LANGUAGE, code, false);
    rebuildScreen();
}

namespace {
// Navigation rebuilds the current screen (reloadView); a game controller without it leaves the
// new language to the next screen that is made.
template <class G>
void reloadCurrentView(G* game) {
    // The test has to sit in a template: there a missing reloadView makes the condition false,
    // while with a fixed type it would be a compile error.
    if constexpr (requires { game->reloadView(); }) {
        if (game) game->reloadView();
    }
}
}  // namespace

void LocaleController::rebuildScreen() {
    // Every label of the current screen is made again in the new language; open windows stay.
    reloadCurrentView(gameController.get());
}
