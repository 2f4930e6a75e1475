// Cards written as in a score book ("QH", "10S", "2C") to keep the test tables readable.
#pragma once

#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "server/king/Cards.h"
#include "server/king/Rules.h"

namespace server::king::test {

inline Card card(const std::string& text) {
    static const std::string values[] = {"2", "3", "4", "5", "6", "7", "8", "9", "10", "J", "Q", "K", "A"};
    const std::string v = text.substr(0, text.size() - 1);
    const char s = text.back();
    Card c;
    c.suit = s == 'C' ? Suit::Club : s == 'D' ? Suit::Diamond : s == 'H' ? Suit::Heart : Suit::Spade;
    for (int i = 0; i < 13; ++i)
        if (values[i] == v) c.value = static_cast<std::uint8_t>(i);
    return c;
}

inline std::vector<Card> cards(const std::string& list) {
    std::vector<Card> out;
    std::istringstream in(list);
    std::string word;
    while (in >> word) out.push_back(card(word));
    return out;
}

// A trick led by seat 0, the cards in play order.
inline std::vector<TrickCard> trickOf(const std::string& list) {
    std::vector<TrickCard> out;
    int seat = 0;
    for (const Card& c : cards(list)) out.push_back({seat++, c});
    return out;
}

inline std::string names(const std::vector<Card>& cs) {
    std::string out;
    for (const Card& c : cs) out += (out.empty() ? "" : " ") + cardName(c);
    return out;
}

}  // namespace server::king::test
