// Translated texts of the current language, from the packaged translation files.
//
// A file is an XML document <translations> whose <t id="KEY">text</t> children hold the texts,
// whitespace exactly as written. "%N$s" in a text is replaced by the N-th parameter.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "controllers/BaseController.h"

// Why a translation file could not be taken: missing, not XML, wrong root, a repeated key.
class TranslationFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class LocaleController : public BaseController {
public:
    using Table = std::unordered_map<std::string, std::string>;

    // The index into this list names a language everywhere; 0 is the default.
    static constexpr std::array<const char*, 3> LOCALES = {"tr", "en", "ar"};

    // Files are read from `folder` (default: "translations" in the app folder), "<code>.xml".
    explicit LocaleController(std::optional<std::filesystem::path> folder = std::nullopt);

    // Loads the stored language, or Turkish when none (or an unknown one) is stored.
    void postConstruct() override;

    // The text of `key`, with "%N$s" filled from `params` (N counted from 1, clamped to the list);
    // a key without a text comes back as it is. An empty list leaves placeholders as written.
    std::string getTranslation(const std::string& key, const std::vector<std::string>& params = {}) const;
    // Switches to LOCALES[index], stores the choice and rebuilds the current screen; the current
    // language, an unknown index or a file that cannot be read changes nothing.
    void setLocale(int requestedLocaleIndex);
    const std::string& currentLocale() const { return current_; }

    // The table of one file. Throws TranslationFileError; "Duplicate locale resource ID: KEY" for
    // a repeated key.
    static Table parse(std::string_view xml);
    static std::string fillParams(const std::string& text, const std::vector<std::string>& params);

private:
    // Replaces the table when the file of `code` is good; otherwise one trace and the old table.
    bool load(const std::string& code);
    void rebuildScreen();

    std::filesystem::path folder_;
    Table table_;
    std::string current_;
};
