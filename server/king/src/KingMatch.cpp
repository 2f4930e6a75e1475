/*
 * Drives the match as a chain of timed steps: a step sets the phase, schedules at most one
 * successor and then reports the change to the listener. advance() moves the clock and fires
 * whatever falls due, while moves by players and by the server bot pass through the same
 * applyContract() and applyCard(). A game runs from deal() through the contract choice and its
 * tricks to finishGame(), and collect() leads to the next deal until the match is complete. From
 * there only rematch() goes on.
 */
#include "server/king/KingMatch.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "server/king/ServerBot.h"

namespace server::king {

const char* stateName(Phase p) {
    switch (p) {
        case Phase::Waiting:
            return "WAITING_FOR_PLAYERS";
        case Phase::SelectContract:
            return "SELECT_CONTRACT";
        case Phase::Playing:
        case Phase::TrickFull:
            return "GAME_RUNNING";
        case Phase::GameComplete:
        case Phase::Collected:
            return "GAME_COMPLETE";
        case Phase::MatchComplete:
            return "MATCH_COMPLETE";
    }
    // Reached only by a value outside the enum; listing the phases without a default lets the
    // compiler warn when a new one is forgotten.
    return "WAITING_FOR_PLAYERS";
}

// The generator lives inside the lambda, so its state advances with each draw. A seeded run
// repeats only if the draws also come in the same order.
KingMatch::KingMatch(std::uint64_t seed, MatchConfig config)
    : KingMatch(RandomSource([rng = std::mt19937_64(seed)]() mutable { return rng(); }), config) {}

KingMatch::KingMatch(RandomSource source, MatchConfig config) : config_(config), source_(std::move(source)) {
    resetMatch();
    // Drawn before the slots are shuffled; swapping these two steps would change the outcome of
    // every seeded match.
    firstDeclarer_ = static_cast<int>(random(kSeats));
    // Gives each card its own slot before the first deal; until then the zero-filled table would
    // put all 52 cards in slot 0.
    shuffleSlots();
}

void KingMatch::shuffleSlots() {
    for (int i = 0; i < kDeckSize; ++i) cardAt_[i] = static_cast<std::uint8_t>(i);
    // Fisher-Yates: position i swaps with a uniform pick from 0 to i, itself included, so that
    // every order is equally likely.
    for (int i = kDeckSize - 1; i > 0; --i)
        std::swap(cardAt_[i], cardAt_[random(static_cast<std::uint32_t>(i) + 1)]);
    // slotOf_ is the inverse of cardAt_, so the two must be rebuilt together: if slot 7 holds card
    // 30, slotOf_[30] is 7.
    for (int slot = 0; slot < kDeckSize; ++slot) slotOf_[cardAt_[slot]] = static_cast<std::uint8_t>(slot);
}

std::optional<Card> KingMatch::cardAtSlot(int slot) const {
    if (slot < 0 || slot >= kDeckSize) return std::nullopt;
    return Card::fromIndex(cardAt_[slot]);
}

std::uint32_t KingMatch::random(std::uint32_t bound) {
    // Covers bound 0, which would divide by zero below, and uses up no draw.
    if (bound <= 1) return 0;
    // Rejection sampling: the standard distributions differ between libraries, seeded runs must not.
    const std::uint64_t limit = UINT64_MAX - UINT64_MAX % bound;
    // limit is a multiple of bound, and draws from it upward are repeated because they would
    // favour small remainders. For bound 52, UINT64_MAX % 52 is 15, so only the top 16 values are
    // drawn again.
    std::uint64_t r;
    do r = source_();
    while (r >= limit);
    return static_cast<std::uint32_t>(r % bound);
}

double KingMatch::randomUnit() {
    // Keeps the top 53 bits, as many as a double holds exactly. The largest result is 1 - 2^-53,
    // so 1.0 is never returned.
    return static_cast<double>(source_() >> 11) * 0x1.0p-53;
}

// Leaves firstDeclarer_, turnId_ and the clock alone: the declarer rotates across matches, and
// turn ids must not repeat after a rematch.
void KingMatch::resetMatch() {
    gamesPlayed_ = 0;
    trumpLeft_.fill(kTrumpGamesPerSeat);
    negativeLeft_.fill(kNegativeGamesPerSeat);
    contractPlayed_.fill(0);
    totalScore_.fill(0);
    gameScore_.fill(0);
    tricksMade_.fill(0);
    for (auto& rows : scores_) rows.clear();
    winner_ = -1;
    declarer_ = -1;
    ctx_ = PlayContext{};
}

void KingMatch::emit(Change::Kind kind, int seat, bool byServer, Card card) {
    // Runs the listener inside the step. Callers update state and schedule before they emit, so
    // the listener already sees the new turn and its deadline.
    if (listener_) listener_(Change{kind, seat, byServer, card});
}

// There is one pending step at a time, and a new one replaces the old. A negative delay counts as
// 0.
void KingMatch::schedule(Pending what, double delay) {
    pending_ = what;
    due_ = what == Pending::None ? std::nullopt : std::optional<double>(now_ + std::max(0.0, delay));
}

void KingMatch::setControl(int seat, Control c) {
    const int s = seatIndex(seat);
    if (control_[s] == c) return;
    control_[s] = c;
    // Between turns active_ is -1, so a change of control then cannot overwrite a pending sweep,
    // collection or deal.
    if (active_ == s) restartTurnClock();
}

void KingMatch::start() {
    if (started_) return;
    started_ = true;
    schedule(Pending::Deal, config_.startPause);
}

bool KingMatch::rematch() {
    if (phase_ != Phase::MatchComplete) return false;
    firstDeclarer_ = (firstDeclarer_ + 1) % kSeats;
    collect(true);
    return true;
}

// phase_ must be set before this call, because the clock picks its time limit by phase. Restarting
// the clock alone keeps turnId_, since the decision asked for is still the same.
void KingMatch::beginTurn(int seat) {
    active_ = seatIndex(seat);
    ++turnId_;
    restartTurnClock();
}

void KingMatch::restartTurnClock() {
    turnStart_ = now_;
    delegated_ = false;
    if (control_[active_] == Control::Bot) {
        // A maximum below the minimum gives a span of 0, so the bot then waits exactly
        // botMinDelay. With 1 and 2 seconds, a draw of 0.25 gives 1.25.
        const double span = std::max(0.0, config_.botMaxDelay - config_.botMinDelay);
        schedule(Pending::TurnExpiry, config_.botMinDelay + span * randomUnit());
    } else {
        const double t = phase_ == Phase::SelectContract ? config_.contractSeconds : config_.cardSeconds;
        schedule(Pending::TurnExpiry, t + config_.grace);
    }
}

bool KingMatch::delegateTurn() {
    if (active_ < 0 || control_[active_] != Control::Bot || delegated_) return false;
    if (phase_ != Phase::SelectContract && phase_ != Phase::Playing) return false;
    delegated_ = true;
    // Replaces the bot's short delay; by default the app gets 4 + 3 = 7 seconds, after which the
    // expiry makes the server move as usual.
    schedule(Pending::TurnExpiry, config_.delegatedWait + config_.grace);
    return true;
}

void KingMatch::cancelDelegation() {
    if (delegated_) restartTurnClock();
}

int KingMatch::secondsLeft(int seat) const {
    if (active_ < 0 || seatIndex(seat) != active_ || control_[active_] != Control::Human) return 0;
    // Grace is left out, so the app counts down from 15 while the server waits 18. During the
    // grace the result stays at 1.
    const double t = phase_ == Phase::SelectContract ? config_.contractSeconds : config_.cardSeconds;
    const double left = (turnStart_ + t - now_) / (config_.timeScale > 0 ? config_.timeScale : 1.0);
    // Never 0 while the turn lasts: the app treats 0 as an expiry and plays at once.
    return std::max(1, static_cast<int>(std::ceil(left - 1e-9)));
}

void KingMatch::advance(double seconds) {
    // Written as a negation so that NaN is refused along with zero and negative times.
    if (!(seconds > 0.0)) return;
    const double target = now_ + seconds;
    while (due_ && *due_ <= target) {
        // The clock stops at the step's own due time, so follow-up delays count from there and one
        // long advance gives the same deadlines as many short ones.
        now_ = std::max(now_, *due_);
        const Pending what = pending_;
        // Cleared before firing, because the step schedules its successor; clearing afterwards
        // would erase it and stall the match.
        schedule(Pending::None, 0);
        fire(what);
    }
    now_ = target;
}

void KingMatch::fire(Pending what) {
    switch (what) {
        case Pending::Deal:
            deal();
            break;
        case Pending::Sweep:
            sweep();
            break;
        case Pending::Collect:
            collect(false);
            break;
        case Pending::TurnExpiry:
            serverMove();
            break;
        case Pending::None:
            break;
    }
}

// Found by elimination rather than stored, so it cannot drift from the hands, trick and won piles.
// The result is in index order and reveals nothing of the shuffle.
std::vector<Card> KingMatch::deck() const {
    std::array<bool, kDeckSize> elsewhere{};
    for (int s = 0; s < kSeats; ++s) {
        for (const Card& c : hands_[s]) elsewhere[c.index()] = true;
        for (const Card& c : won_[s]) elsewhere[c.index()] = true;
    }
    for (const TrickCard& t : trick_) elsewhere[t.card.index()] = true;
    std::vector<Card> out;
    for (int i = 0; i < kDeckSize; ++i)
        if (!elsewhere[i]) out.push_back(Card::fromIndex(i));
    return out;
}

void KingMatch::deal() {
    shuffleSlots();
    std::array<int, kDeckSize> order;
    for (int i = 0; i < kDeckSize; ++i) order[i] = i;
    for (int i = kDeckSize - 1; i > 0; --i)
        std::swap(order[i], order[random(static_cast<std::uint32_t>(i) + 1)]);
    // Spades, hearts, clubs, diamonds, high to low: colours alternate in the fan.
    static constexpr std::array<int, 4> kSuitRank = {2, 3, 1, 0};
    for (int s = 0; s < kSeats; ++s) {
        hands_[s].clear();
        won_[s].clear();
        for (int k = 0; k < kCardsPerHand; ++k)
            hands_[s].push_back(Card::fromIndex(order[s * kCardsPerHand + k]));
        std::sort(hands_[s].begin(), hands_[s].end(), [](const Card& a, const Card& b) {
            const int ra = kSuitRank[static_cast<int>(a.suit)], rb = kSuitRank[static_cast<int>(b.suit)];
            return ra != rb ? ra < rb : a.value > b.value;
        });
    }
    trick_.clear();
    played_.fill(false);
    tricksMade_.fill(0);
    gameScore_.fill(0);
    trickNumber_ = 0;
    penaltyCardsTaken_ = 0;
    // Only the flags are reset; the last game's contract and trump stay in ctx_ until the declarer
    // chooses.
    ctx_.trumpPlayed = false;
    ctx_.heartPlayed = false;
    // With first declarer 3 and two games played, (3 + 2) % 4 makes seat 1 declare. Twenty games
    // give each seat five declarations, matching its two trump and three negative games.
    declarer_ = (firstDeclarer_ + gamesPlayed_) % kSeats;
    phase_ = Phase::SelectContract;
    beginTurn(declarer_);
    emit(Change::Kind::Dealt, declarer_, false);
}

std::vector<ContractChoice> KingMatch::allowedContracts(int seat) const {
    std::vector<ContractChoice> out;
    if (phase_ != Phase::SelectContract || seatIndex(seat) != active_ || seat < 0 || seat >= kSeats)
        return out;
    if (trumpLeft_[active_] > 0)
        for (Suit s : kSuits) out.push_back({Contract::Trump, s});
    // A seat with negative games left finds an open contract: the seats' 4 x 3 declarations equal
    // the 6 x 2 games, and both counts fall together.
    if (negativeLeft_[active_] > 0)
        for (Contract c : kNegativeContracts)
            if (contractPlayed_[static_cast<int>(c)] < kGamesOfContract[static_cast<int>(c)])
                out.push_back({c, Suit::Club});
    return out;
}

std::vector<int> KingMatch::openNegativeContracts() const {
    std::vector<int> out;
    for (Contract c : kNegativeContracts)
        if (contractPlayed_[static_cast<int>(c)] < kGamesOfContract[static_cast<int>(c)])
            out.push_back(static_cast<int>(c));
    return out;
}

MoveResult KingMatch::selectContract(int seat, Contract contract, Suit trump) {
    return applyContract(seat, contract, trump, false);
}

MoveResult KingMatch::applyContract(int seat, Contract contract, Suit trump, bool byServer) {
    if (phase_ != Phase::SelectContract) return MoveResult::WrongPhase;
    // The seat is compared unmasked, so seat 4 is refused rather than taken for seat 0.
    if (seat < 0 || seat >= kSeats || seat != active_) return MoveResult::NotYourTurn;
    const int id = static_cast<int>(contract);
    if (id < 0 || id >= kContracts) return MoveResult::Illegal;
    if (contract == Contract::Trump) {
        // An enum cast from a number can hold a suit beyond the four, hence the range test.
        if (trumpLeft_[seat] <= 0 || static_cast<int>(trump) > 3) return MoveResult::Illegal;
        --trumpLeft_[seat];
    } else {
        if (negativeLeft_[seat] <= 0 || contractPlayed_[id] >= kGamesOfContract[id])
            return MoveResult::Illegal;
        --negativeLeft_[seat];
    }
    ++contractPlayed_[id];
    ctx_.contract = contract;
    ctx_.trump = contract == Contract::Trump ? trump : Suit::Club;
    phase_ = Phase::Playing;
    beginTurn(declarer_);
    emit(Change::Kind::ContractSelected, seat, byServer);
    return MoveResult::Ok;
}

std::vector<Card> KingMatch::allowedCards(int seat) const {
    if (phase_ != Phase::Playing || seat < 0 || seat >= kSeats || seat != active_) return {};
    return legalPlays(hands_[seat], trick_, ctx_);
}

bool KingMatch::canBePlayed(const Card& c) const {
    if (active_ < 0) return false;
    const auto allowed = allowedCards(active_);
    return std::find(allowed.begin(), allowed.end(), c) != allowed.end();
}

int KingMatch::penalty(const Card& c) const {
    // Before a contract is chosen ctx_ still holds the previous one, whose penalties must not show
    // on the new hands.
    if (phase_ == Phase::Waiting || phase_ == Phase::SelectContract || phase_ == Phase::Collected) return 0;
    return cardPenalty(ctx_.contract, c);
}

MoveResult KingMatch::playCard(int seat, const Card& card) {
    return applyCard(seat, card, false);
}

MoveResult KingMatch::applyCard(int seat, const Card& card, bool byServer) {
    if (phase_ != Phase::Playing) return MoveResult::WrongPhase;
    if (seat < 0 || seat >= kSeats || seat != active_) return MoveResult::NotYourTurn;
    Hand& hand = hands_[seat];
    if (!isLegalPlay(hand, trick_, ctx_, card)) return MoveResult::Illegal;
    // Needs the card to be in the hand, since erasing end() is undefined; the legality check
    // therefore comes first.
    hand.erase(std::find(hand.begin(), hand.end(), card));
    trick_.push_back({seat, card});
    played_[card.index()] = true;
    // Set after the legality check, which judges the card by what was played before it.
    if (card.suit == Suit::Heart) ctx_.heartPlayed = true;
    if (ctx_.contract == Contract::Trump && card.suit == ctx_.trump) ctx_.trumpPlayed = true;
    if (trick_.size() == kSeats) {
        phase_ = Phase::TrickFull;
        active_ = -1;
        delegated_ = false;
        schedule(Pending::Sweep, config_.trickPause);
        emit(Change::Kind::TrickFull, seat, byServer, card);
    } else {
        beginTurn((seat + 1) % kSeats);
        emit(Change::Kind::CardPlayed, seat, byServer, card);
    }
    return MoveResult::Ok;
}

void KingMatch::sweep() {
    const int winner = trick_[*winningIndex(trick_, ctx_)].seat;
    // Scored before the trick is cleared and trickNumber_ goes up, as the score depends on both.
    const int points = trickScore(ctx_.contract, trick_, trickNumber_);
    for (const TrickCard& t : trick_) {
        won_[winner].push_back(t.card);
        if (cardPenalty(ctx_.contract, t.card) > 0) ++penaltyCardsTaken_;
    }
    trick_.clear();
    ++tricksMade_[winner];
    gameScore_[winner] += points;
    ++trickNumber_;
    const int penaltyCards = penaltyCardCount(ctx_.contract);
    // A count of 0 means the contract cannot end early; without the first test, 0 >= 0 would end
    // such a game after one trick.
    const bool allPenaltiesTaken = penaltyCards > 0 && penaltyCardsTaken_ >= penaltyCards;
    if (trickNumber_ >= kCardsPerHand || allPenaltiesTaken) {
        // Sets the phase that the next line reads to tell a finished game from a finished match.
        finishGame();
        emit(phase_ == Phase::MatchComplete ? Change::Kind::MatchComplete : Change::Kind::GameComplete,
             winner, false);
        return;
    }
    phase_ = Phase::Playing;
    beginTurn(winner);
    emit(Change::Kind::TrickSwept, winner, false);
}

void KingMatch::finishGame() {
    active_ = -1;
    delegated_ = false;
    ScoreRow row;
    row.declarer = declarer_;
    for (int s = 0; s < kSeats; ++s) {
        totalScore_[s] += gameScore_[s];
        row.scores[s] = gameScore_[s];
    }
    scores_[static_cast<int>(ctx_.contract)].push_back(row);
    ++gamesPlayed_;
    if (gamesPlayed_ >= kGamesPerMatch) {
        phase_ = Phase::MatchComplete;
        // Ties go to the earliest seat: the rule needs one winner and any fixed order is fair.
        winner_ = 0;
        // Totals of 10, 25, 25 and -60 make seat 1 the winner, as the equal total of seat 2 does
        // not replace it.
        for (int s = 1; s < kSeats; ++s)
            if (totalScore_[s] > totalScore_[winner_]) winner_ = s;
        schedule(Pending::None, 0);
    } else {
        phase_ = Phase::GameComplete;
        schedule(Pending::Collect, config_.gameCompletePause);
    }
}

void KingMatch::collect(bool forRematch) {
    for (int s = 0; s < kSeats; ++s) {
        hands_[s].clear();
        won_[s].clear();
    }
    trick_.clear();
    played_.fill(false);
    active_ = -1;
    if (forRematch) {
        resetMatch();
        phase_ = Phase::Waiting;
    } else {
        phase_ = Phase::Collected;
    }
    schedule(Pending::Deal, config_.dealPause);
    emit(Change::Kind::Collected, -1, false);
}

void KingMatch::serverMove() {
    const int seat = active_;
    if (seat < 0) return;
    if (phase_ == Phase::SelectContract) {
        const ContractChoice choice = ServerBot::chooseContract(*this, seat);
        if (applyContract(seat, choice.contract, choice.trump, true) == MoveResult::Ok) return;
        // The due step was cleared before this ran, so if no move were applied nothing would be
        // scheduled and the match would stop. The first allowed choice keeps it going.
        ++rejectedServerMoves_;
        const auto allowed = allowedContracts(seat);
        if (!allowed.empty()) applyContract(seat, allowed.front().contract, allowed.front().trump, true);
    } else if (phase_ == Phase::Playing) {
        const auto allowed = allowedCards(seat);
        if (allowed.empty()) return;
        if (applyCard(seat, ServerBot::chooseCard(*this, seat), true) == MoveResult::Ok) return;
        ++rejectedServerMoves_;
        applyCard(seat, allowed.front(), true);
    }
}

}  // namespace server::king
