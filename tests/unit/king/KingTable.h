// A hand-built King table for tests and benchmarks: cards by short names ("10H", "QS"), seats,
// zones and flags, written out in the snapshot format the server sends.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "net/ServerObject.h"

namespace kingtest {

// The Table constructor numbers users upwards from this id, so seat 0 is the local user unless a
// test changes userId.
inline constexpr std::int32_t kLocalUser = 1;

// A card with suit and value in the snapshot's spelling, such as "HEART" and "_10". Its place is
// given only by zone, the id of the zone it lies in, so it can never be in two zones at once.
struct TCard {
    std::int32_t id = 0;
    std::string suit, value;
    std::int32_t zone = 0;
    bool canBePlayed = true;
    std::int32_t penalty = 0;
};

// A seat with the ids of its own object and of its two zones. The cards are not stored here: they
// point to handId or trickId through their zone.
struct TSeat {
    std::int32_t objId = 0, handId = 0, trickId = 0;
    std::int32_t userId = 0;
    std::optional<std::string> username;
    bool isActive = false, isBot = false, calcBotMove = false;
    std::int32_t trumpGamesRemaining = 2, negativeGamesRemaining = 3;
    std::int32_t gameScore = 0, totalScore = 0, tricksMade = 0;
};

// "10H" -> {"HEART", "_10"}.
inline std::pair<std::string, std::string> parseCard(const std::string& name) {
    // Only the length and the suit letter are checked. The value part is passed on as written, so
    // "1H" gives "_1", which is no known card value.
    if (name.size() < 2) throw std::invalid_argument("card name " + name);
    // The suit is the last character, so the two-digit ten needs no case of its own: "10H" splits
    // into "10" and 'H'.
    const char s = name.back();
    std::string suit = s == 'C'   ? "CLUB"
                       : s == 'D' ? "DIAMOND"
                       : s == 'H' ? "HEART"
                       : s == 'S' ? "SPADE"
                                  : "";
    if (suit.empty()) throw std::invalid_argument("card suit " + name);
    return {suit, "_" + name.substr(0, name.size() - 1)};
}

// Undoes parseCard(): it drops the leading underscore and keeps the first letter of the suit, so
// "HEART" and "_10" give "10H". The four suits start with different letters, so names stay
// distinct. The value must not be empty, or substr(1) throws.
inline std::string shortName(const std::string& suit, const std::string& value) {
    return value.substr(1) + suit.substr(0, 1);
}

// The penalty the server gives a card in a contract.
inline std::int32_t penaltyFor(std::int32_t contract, const std::string& suit, const std::string& value) {
    switch (contract) {
        case 2:
            return suit == "HEART" ? 30 : 0;
        case 3:
            // The conditional binds more loosely than ||, so jacks and kings both cost 60.
            return value == "_J" || value == "_K" ? 60 : 0;
        case 4:
            return value == "_Q" ? 100 : 0;
        case 5:
            return suit == "HEART" && value == "_K" ? 320 : 0;
        default:
            return 0;
    }
}

// All cards sit in one flat list and carry their zone's id; hands, piles and the current trick
// exist only as filters over it. Tests change the members freely, and snapshot() writes out
// whatever they hold at that moment.
struct Table {
    std::int32_t deckId = 1, playId = 2;
    std::vector<TCard> cards;  // zone order is the order within this list
    std::array<TSeat, 4> seats;
    std::string state = "GAME_RUNNING";
    std::int32_t contract = 1;
    std::string trump = "SPADE";
    std::int32_t timeout = 20;
    bool playAllowed = false;
    bool heartLeadAllowed = false;
    // No value leaves the key out of the snapshot, while an empty vector still sends an empty
    // list.
    std::optional<std::vector<std::int32_t>> negativeContracts = std::vector<std::int32_t>{1, 2, 3, 4, 5, 6};
    bool withScores = true;
    // Starts above the ids of the zones and seats, the highest of which is 33, so one id never
    // names two objects.
    std::int32_t nextId = 100;

    Table() {
        for (int i = 0; i < 4; ++i) {
            seats[i].objId = 10 + i;
            seats[i].handId = 20 + i;
            seats[i].trickId = 30 + i;
            seats[i].userId = kLocalUser + i;
            seats[i].username = "player" + std::to_string(i);
        }
    }

    std::int32_t add(const std::string& name, std::int32_t zone) {
        auto [suit, value] = parseCard(name);
        TCard c;
        c.id = nextId++;
        c.suit = suit;
        c.value = value;
        c.zone = zone;
        // Uses the contract set at this moment. When the contract changes after cards were added,
        // setContract() brings the penalties in line.
        c.penalty = penaltyFor(contract, suit, value);
        cards.push_back(c);
        return c.id;
    }
    // Space-separated names: "AS KS 5S".
    void addAll(const std::string& names, std::int32_t zone) {
        // Extraction skips any run of spaces, and an empty string adds nothing. The cards enter
        // the zone in the order written.
        std::istringstream in(names);
        std::string n;
        while (in >> n) add(n, zone);
    }
    void hand(int seat, const std::string& names) { addAll(names, seats[seat].handId); }
    void won(int seat, const std::string& names) { addAll(names, seats[seat].trickId); }

    // The reference points into the vector, so it holds only until the next add() or move().
    TCard& card(std::int32_t id) {
        for (auto& c : cards)
            if (c.id == id) return c;
        throw std::out_of_range("card " + std::to_string(id));
    }
    // A badly formed name throws invalid_argument from parseCard(), a well-formed card not on the
    // table throws out_of_range. If a name was added twice, the first one is found.
    std::int32_t idOf(const std::string& name) const {
        auto [suit, value] = parseCard(name);
        for (const auto& c : cards)
            if (c.suit == suit && c.value == value) return c.id;
        throw std::out_of_range("card " + name);
    }
    // Moves a card to the end of another zone.
    void move(std::int32_t id, std::int32_t zone) {
        for (std::size_t i = 0; i < cards.size(); ++i)
            if (cards[i].id == id) {
                // Copied before erase(), which shifts the later cards down. Pushing it to the back
                // makes the order within a zone the order of arrival, which LocalGame uses to tell
                // the card led. Returning at once also ends the loop before its index is used on
                // the changed list.
                TCard c = cards[i];
                cards.erase(cards.begin() + static_cast<std::ptrdiff_t>(i));
                c.zone = zone;
                cards.push_back(c);
                return;
            }
        throw std::out_of_range("card " + std::to_string(id));
    }
    void setContract(std::int32_t c) {
        contract = c;
        for (auto& card : cards) card.penalty = penaltyFor(c, card.suit, card.value);
    }
    // Returns a copy of the ids, so a caller may move the cards while it walks the result, as
    // LocalGame does when it sweeps a trick.
    std::vector<std::int32_t> inZone(std::int32_t zone) const {
        std::vector<std::int32_t> out;
        for (const auto& c : cards)
            if (c.zone == zone) out.push_back(c.id);
        return out;
    }

    // A zone without cards still gets an object with an empty list and its id.
    net::ServerObject zoneObject(std::int32_t zone) const {
        net::ServerArray list;
        for (const auto& c : cards) {
            if (c.zone != zone) continue;
            net::ServerObject o;
            o.putUtfString("suit", c.suit)
                .putUtfString("value", c.value)
                .putInt("objId", c.id)
                .putBool("canBePlayed", c.canBePlayed)
                .putInt("penalty", c.penalty);
            list.addObject(o);
        }
        net::ServerObject z;
        z.putArray("cards", list).putInt("objId", zone);
        return z;
    }

    // Writes the whole table each time, not the difference from the last snapshot, and changes
    // nothing in it.
    net::ServerObject snapshot() const {
        net::ServerObject g;
        g.putObject("deck", zoneObject(deckId)).putObject("play", zoneObject(playId));
        net::ServerArray ps;
        for (const auto& s : seats) {
            net::ServerObject o;
            o.putInt("userId", s.userId);
            if (s.username) o.putUtfString("username", *s.username);
            // The avatar, winner flag, rewards, dbId, level and money are the same for each seat;
            // a test that needs others must change the finished object.
            o.putUtfString("avatar", "")
                .putObject("hand", zoneObject(s.handId))
                .putObject("trick", zoneObject(s.trickId))
                .putInt("objId", s.objId)
                .putBool("isActive", s.isActive)
                .putInt("tricksMade", s.tricksMade)
                .putBool("isBot", s.isBot)
                .putBool("calcBotMove", s.calcBotMove)
                .putBool("isWinner", false)
                .putInt("moneyReward", 0)
                .putInt("experienceReward", 0)
                .putInt("trumpGamesRemaining", s.trumpGamesRemaining)
                .putInt("negativeGamesRemaining", s.negativeGamesRemaining)
                .putInt("gameScore", s.gameScore)
                .putInt("totalScore", s.totalScore)
                .putInt("dbId", 0)
                .putInt("level", 1)
                .putInt("money", 1000);
            ps.addObject(o);
        }
        g.putArray("players", ps)
            .putBool("heartLeadAllowed", heartLeadAllowed)
            .putUtfString("state", state)
            .putUtfString("trump", trump)
            .putInt("contract", contract)
            .putInt("timeout", timeout)
            .putBool("playAllowed", playAllowed);
        if (negativeContracts) {
            net::ServerArray nc;
            for (auto c : *negativeContracts) nc.addInt(c);
            g.putArray("negativeContracts", nc);
        }
        if (withScores) {
            net::ServerArray sheet;
            // The list position is the contract id, so all seven are written even though none has
            // rows.
            for (int c = 0; c < 7; ++c) sheet.addArray(net::ServerArray{});
            g.putArray("scores", sheet);
        }
        return g;
    }
};

}  // namespace kingtest
