/*
 * Lays out a capitalised title, the rules text and an OK button in draw(), then adds the header
 * and money pile in drawAfterSizing(). The title goes through a local upper-casing helper that
 * knows the Turkish letters, since plain ASCII conversion would leave them small.
 */
#include "components/TournamentRulesWin.h"

#include <string>
#include <utility>

#include "components/BaseButton.h"
#include "controllers/LocaleController.h"
#include "controllers/UserInterfaceFactory.h"
#include "ui/Label.h"

namespace {
constexpr double kTitleSize = 5, kTitleWidth = 50, kTitleHeight = 7;
constexpr double kRulesSize = 3, kRulesWidth = 50, kRulesHeight = 40;
constexpr double kHeaderHeight = 14, kPileHeight = 24;

// Upper case of the app's texts: ASCII and the Turkish letters; Arabic has no case. In Turkish the
// dotted i has its dotted capital.
std::string upperCase(const std::string& text, bool turkish) {
    // These pairs are applied in every language; only the plain i depends on the locale.
    static const std::pair<const char*, const char*> kTurkish[] = {
        {"\u00e7", "\u00c7"}, {"\u011f", "\u011e"}, {"\u0131", "I"},
        {"\u00f6", "\u00d6"}, {"\u015f", "\u015e"}, {"\u00fc", "\u00dc"}};
    std::string out;
    // The index is moved inside the body, by the length of the matched letter or by one byte.
    for (std::size_t i = 0; i < text.size();) {
        bool done = false;
        for (const auto& [lower, upper] : kTurkish) {
            const std::string l(lower);
            // Compared as a whole string because such a letter takes more than one byte in UTF-8.
            // Near the end of the text compare() uses just what is left, so a cut-off letter does
            // not match.
            if (text.compare(i, l.size(), l) == 0) {
                out += upper;
                i += l.size();
                done = true;
                break;
            }
        }
        if (done) continue;
        const char c = text[i++];
        // For example, "bilgi" becomes "BİLGİ" in Turkish and "BILGI" elsewhere.
        if (c == 'i' && turkish) {
            out += "\u0130";
        } else {
            // Bytes outside a to z are copied unchanged, so a multi-byte character that is not in
            // the table, such as an Arabic letter, comes through whole.
            out += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
        }
    }
    return out;
}
}  // namespace

TournamentRulesWin::TournamentRulesWin() : BaseWindow(std::nullopt, true) {
    setName("tournamentRulesWin");
}

void TournamentRulesWin::draw() {
    auto title =
        uiFactory->getLabel(upperCase(locale->getTranslation("T_Rules"), locale->currentLocale() == "tr"),
                            kTitleSize, kTitleWidth, kTitleHeight, nullptr, "MyriadBold");
    title->setName("rulesTitle");
    addElement(title);
    auto rules = uiFactory->getLabel(locale->getTranslation("T_TournRules"), kRulesSize, kRulesWidth,
                                     kRulesHeight, nullptr, "MyriadBold", 0xFFFFFF, "center", true);
    rules->setName("rulesText");
    addElement(rules);
    addSpacer(1, 2);
    addButton(locale->getTranslation("T_OK"))->setName("okBut");
}

void TournamentRulesWin::drawAfterSizing() {
    drawHeader("diceWindowHeader", kHeaderHeight);
    drawMoneyPile(kPileHeight);
}
