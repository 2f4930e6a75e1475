// The authoritative King match for four seats: deal, contract choice, play, scoring, the end of
// games and of the match, rematch, and the turn clock that plays for seats that do not act in time.
// No network and no storage: time comes in through advance(), randomness from the source it is
// given (the server's CSPRNG in a room, a seeded generator in tests), and every step is reported to one
// listener so that each step can become exactly one update on the wire.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "server/king/Cards.h"
#include "server/king/Rules.h"

namespace server::king {

struct MatchConfig {
    double contractSeconds = 20.0;  // a human's time to choose a contract
    double cardSeconds = 15.0;      // a human's time to play a card
    double grace = 3.0;             // added to every time the server waits for an app
    double botMinDelay = 1.0;       // a server bot's thinking time, uniform in [min, max]
    double botMaxDelay = 2.0;
    double delegatedWait = 4.0;      // the app schedules a delegated move at most this late
    double startPause = 1.0;         // INIT_GAME to the first deal
    double trickPause = 1.2;         // a full trick stays this long before it is swept
    double gameCompletePause = 5.0;  // the score sheet opens 3 s after a game; collect after that
    double dealPause = 1.0;          // collection to the deal
    // The room's time scale, by which the times above were multiplied. The turn's seconds left go to
    // the app in unscaled seconds: its clock runs as much faster as the room's.
    double timeScale = 1.0;
};

enum class Phase : std::uint8_t {
    Waiting,         // no match running yet, or a rematch collected and about to deal
    SelectContract,  // the declarer chooses
    Playing,         // a seat is to play a card
    TrickFull,       // four cards lie in the trick, waiting for the sweep
    GameComplete,    // a game is scored; its cards still lie where they were
    Collected,       // every card is back in the deck, the deal follows
    MatchComplete,
};

// The wire names of the match states.
const char* stateName(Phase p);

enum class Control : std::uint8_t { Human, Bot };

enum class MoveResult : std::uint8_t { Ok, WrongPhase, NotYourTurn, Illegal };

struct ScoreRow {
    int declarer = 0;
    std::array<int, kSeats> scores{};
};

struct Change {
    enum class Kind : std::uint8_t {
        Dealt,             // new hands, the declarer is to choose
        ContractSelected,  // the declarer leads
        CardPlayed,        // the next seat is to play
        TrickFull,         // the fourth card lies in the trick
        TrickSwept,        // the trick went to its winner, who leads next
        GameComplete,      // the last trick swept (or every penalty card taken): game scored
        MatchComplete,     // the same for the last game: match settled
        Collected,         // every card back in the deck (after a game, or for a rematch)
    };
    Kind kind = Kind::Dealt;
    int seat = -1;          // who acted, or who won the trick
    bool byServer = false;  // the server moved for the seat (bot or expired turn)
    Card card;              // CardPlayed, TrickFull
};

// A seat's decision as the server bot (or anybody) proposes it.
struct ContractChoice {
    Contract contract = Contract::Trump;
    Suit trump = Suit::Club;
};

class KingMatch {
public:
    using Listener = std::function<void(const Change&)>;

    // 64 uniformly random bits per call.
    using RandomSource = std::function<std::uint64_t()>;

    // Replayable: every draw follows from the seed.
    explicit KingMatch(std::uint64_t seed, MatchConfig config = {});
    // Every draw (deals, the first declarer, bot delays) comes from the source.
    explicit KingMatch(RandomSource source, MatchConfig config = {});

    void setListener(Listener l) { listener_ = std::move(l); }
    const MatchConfig& config() const { return config_; }

    // Seats are bots until a human takes them; a seat changed while it is to act gets a fresh clock.
    void setControl(int seat, Control c);
    Control control(int seat) const { return control_[seatIndex(seat)]; }

    // Starts the first match (the deal follows after startPause). Does nothing once started.
    void start();
    bool started() const { return started_; }
    // From MatchComplete: collects the cards for the next match at once, deals after dealPause.
    bool rematch();

    MoveResult selectContract(int seat, Contract contract, Suit trump = Suit::Club);
    MoveResult playCard(int seat, const Card& card);

    // The active bot seat's move is computed by an app: wait delegatedWait + grace for it.
    bool delegateTurn();
    bool turnDelegated() const { return delegated_; }
    // The delegate is gone: the server plays the seat itself, after a bot's usual delay.
    void cancelDelegation();
    // The server's bot makes the active seat's move now, as when the seat's time runs out.
    void moveForActiveSeat() { serverMove(); }

    void advance(double seconds);
    double now() const { return now_; }
    // When the next step happens by itself (a sweep, a deal, an expired turn); nullopt if never.
    std::optional<double> nextDue() const { return due_; }

    // --- State, as the snapshot and the bots read it ---
    Phase phase() const { return phase_; }
    int activeSeat() const { return active_; }
    int declarer() const { return declarer_; }
    // Increases with every decision a seat is asked for, so a move can be tied to one turn.
    std::uint64_t turnId() const { return turnId_; }
    Contract contract() const { return ctx_.contract; }
    Suit trump() const { return ctx_.trump; }
    const PlayContext& context() const { return ctx_; }
    bool heartLeadAllowedNow() const { return heartLeadAllowed(ctx_); }
    int gamesPlayed() const { return gamesPlayed_; }
    int trickNumber() const { return trickNumber_; }  // tricks swept in this game

    const Hand& hand(int seat) const { return hands_[seatIndex(seat)]; }
    const std::vector<Card>& won(int seat) const { return won_[seatIndex(seat)]; }
    const std::vector<TrickCard>& trick() const { return trick_; }
    // Cards in no hand, trick or won pile, by card index.
    std::vector<Card> deck() const;
    // Cards of the current game already played (won piles and the current trick).
    bool cardPlayed(const Card& c) const { return played_[c.index()]; }
    // Where a card stands in the order that names cards to the apps (0 to 51). The order is drawn
    // anew at every deal, so that a name tells nothing of the card behind it in the next game.
    int cardSlot(const Card& c) const { return slotOf_[c.index()]; }
    // The card of a slot; nullopt out of range.
    std::optional<Card> cardAtSlot(int slot) const;

    // Legal cards of the seat now; empty unless it is that seat's turn to play.
    std::vector<Card> allowedCards(int seat) const;
    bool canBePlayed(const Card& c) const;
    // The card's penalty in the running (or just finished) game.
    int penalty(const Card& c) const;
    // Contract choices the seat may make now; empty unless it is that seat's turn to choose.
    std::vector<ContractChoice> allowedContracts(int seat) const;
    // Negative contracts still open in this match, in id order.
    std::vector<int> openNegativeContracts() const;

    int tricksMade(int seat) const { return tricksMade_[seatIndex(seat)]; }
    int gameScore(int seat) const { return gameScore_[seatIndex(seat)]; }
    int totalScore(int seat) const { return totalScore_[seatIndex(seat)]; }
    int trumpGamesRemaining(int seat) const { return trumpLeft_[seatIndex(seat)]; }
    int negativeGamesRemaining(int seat) const { return negativeLeft_[seatIndex(seat)]; }
    int contractGamesPlayed(Contract c) const { return contractPlayed_[static_cast<int>(c)]; }
    const std::array<std::vector<ScoreRow>, kContracts>& scores() const { return scores_; }
    // The match winner once the match is complete; -1 before.
    int winner() const { return winner_; }

    // Whole seconds the active seat has left for its decision (0 for anybody else); what an
    // app's turn countdown shows.
    int secondsLeft(int seat) const;
    // Server moves whose proposal the rules refused (a bug if ever above 0).
    int rejectedServerMoves() const { return rejectedServerMoves_; }

    std::uint32_t random(std::uint32_t bound);  // uniform in [0, bound)
    double randomUnit();                        // uniform in [0, 1)

private:
    enum class Pending : std::uint8_t { None, Deal, Sweep, Collect, TurnExpiry };

    static int seatIndex(int seat) { return seat & 3; }
    void emit(Change::Kind kind, int seat, bool byServer, Card card = {});
    void schedule(Pending what, double delay);
    void beginTurn(int seat);
    void restartTurnClock();
    void fire(Pending what);
    void deal();
    void shuffleSlots();
    void sweep();
    void collect(bool forRematch);
    void finishGame();
    void serverMove();
    void resetMatch();
    MoveResult applyContract(int seat, Contract contract, Suit trump, bool byServer);
    MoveResult applyCard(int seat, const Card& card, bool byServer);

    MatchConfig config_;
    RandomSource source_;
    Listener listener_;

    std::array<Control, kSeats> control_{Control::Bot, Control::Bot, Control::Bot, Control::Bot};
    bool started_ = false;
    Phase phase_ = Phase::Waiting;
    double now_ = 0.0;
    std::optional<double> due_;
    Pending pending_ = Pending::None;

    int active_ = -1;
    std::uint64_t turnId_ = 0;
    double turnStart_ = 0.0;
    bool delegated_ = false;

    int firstDeclarer_ = 0;
    int declarer_ = -1;
    int gamesPlayed_ = 0;
    int trickNumber_ = 0;
    PlayContext ctx_;
    std::array<Hand, kSeats> hands_;
    std::array<std::vector<Card>, kSeats> won_;
    std::vector<TrickCard> trick_;
    std::array<bool, kDeckSize> played_{};
    std::array<std::uint8_t, kDeckSize> slotOf_{};  // by card index
    std::array<std::uint8_t, kDeckSize> cardAt_{};  // by slot
    int penaltyCardsTaken_ = 0;

    std::array<int, kSeats> tricksMade_{};
    std::array<int, kSeats> gameScore_{};
    std::array<int, kSeats> totalScore_{};
    std::array<int, kSeats> trumpLeft_{};
    std::array<int, kSeats> negativeLeft_{};
    std::array<int, kContracts> contractPlayed_{};
    std::array<std::vector<ScoreRow>, kContracts> scores_;
    int winner_ = -1;
    int rejectedServerMoves_ = 0;
};

}  // namespace server::king
