/*
 * Hosts one card match in a room where a bot fills each seat that no member holds. Commands from
 * apps are checked for seat and turn and then passed to the match; the match reports back through
 * onChange, which settles money when it ends and sends a snapshot to the members that are ready. A
 * session gets no updates until it has sent PLAYER_READY_FOR_GAME and received INIT_GAME. A bot's
 * turn may be handed to a member's app, whose move then counts only if it equals the bot's own
 * choice. The room's clock advances only through tick, which drives both the match and the rematch
 * deadline.
 */
#include "server/king/KingRoom.h"

#include <algorithm>
#include <string>

#include "server/king/ServerBot.h"

namespace server::king {

namespace {

// There must be more names than seats: seatBot picks among the names no other bot uses and indexes
// that list without checking that it is empty.
constexpr std::array<const char*, 12> kBotNames = {"Ayla",  "Burak", "Cem",    "Deniz", "Ece",   "Emre",
                                                   "Selin", "Mert",  "Zeynep", "Kerem", "Defne", "Onur"};

}  // namespace

KingRoom::KingRoom(RoomContext& context, RoomInfo info, KingRoomOptions options)
    : Room(context, std::move(info)),
      options_(options),
      // Without a fixed seed every deal draws from the server's source, which is the CSPRNG unless
      // the server itself runs seeded: no deal follows from an earlier one.
      match_(options.seed ? KingMatch(*options.seed, options.match)
                          : KingMatch([&context] { return context.random(); }, options.match)) {
    // Seating bots draws names and figures from match_, so the match has to be constructed by now.
    for (int s = 0; s < kSeats; ++s) seatBot(s);
    match_.setListener([this](const Change& c) { onChange(c); });
}

// Overwrites the whole seat, so nothing of a previous occupant, such as account, session or
// rewards, carries over. A replacement bot gets a fresh id.
void KingRoom::seatBot(int seat) {
    Seat bot;
    bot.botUserId = -(++nextBotId_);  // account ids are positive, so a bot never looks like a member
    std::vector<const char*> free;
    for (const char* name : kBotNames) {
        // A botUserId of 0 marks a seat not filled yet, as happens while the constructor is still
        // going round the table.
        const bool taken = std::any_of(seats_.begin(), seats_.end(), [&](const Seat& s) {
            return !s.human && s.botUserId != 0 && s.botName == name;
        });
        if (!taken) free.push_back(name);
    }
    bot.botName = free[match_.random(static_cast<std::uint32_t>(free.size()))];
    // The draw is below its argument, so levels run from 1 to 20 and money from 1000 to 50000 in
    // steps of 1000.
    bot.botLevel = 1 + static_cast<int>(match_.random(20));
    bot.botMoney = 1000 * (1 + static_cast<int>(match_.random(50)));
    seats_[seat] = bot;
}

// False both before the start and after the end, which is what keeps leave() from charging a fee
// outside a running match.
bool KingRoom::inMatch() const {
    return match_.started() && match_.phase() != Phase::MatchComplete;
}

bool KingRoom::acceptsPlayers() const {
    // A newcomer to a finished match would sit before a result it never played for.
    return Room::acceptsPlayers() && match_.phase() != Phase::MatchComplete;
}

// Takes over a bot's seat, possibly in mid-match. The newcomer is not in initSent_ yet, so the
// publish here informs the others, and its own first snapshot comes with INIT_GAME.
int KingRoom::join(SessionId session) {
    const int seat = Room::join(session);
    if (seat < 0) return seat;
    Seat human;
    human.human = true;
    human.session = session;
    if (auto m = member(session)) human.accountId = m->accountId;
    seats_[seat] = human;
    match_.setControl(seat, Control::Human);
    publish();
    return seat;
}

// Hands the seat back to a bot so the match can go on. The seat number is taken first, while the
// session is still a member.
void KingRoom::leave(SessionId session) {
    const int seat = seatOf(session);
    Room::leave(session);
    initSent_.erase(session);
    rematchVotes_.erase(session);
    if (seat < 0) return;
    // Leaving a running match forfeits the fee: with a fee of 500 the account changes by -500 and
    // gains no experience. After the end settleMatch has already charged it, and a bot in the seat
    // is not charged again.
    if (seats_[seat].human && inMatch() && info().entryFee > 0)
        applyRewards(seats_[seat].accountId, -info().entryFee, 0);
    seatBot(seat);
    match_.setControl(seat, Control::Bot);
    // The turn must not keep waiting for a move from an app that has gone.
    if (delegate_ == session) {
        delegate_ = kNoSession;
        match_.cancelDelegation();
    }
    publish();
    // A departure can complete the vote: if one of two members has voted and the other leaves, the
    // rematch starts now. Without the check for an empty set, a table of bots alone would count as
    // agreeing.
    if (rematchDeadline_ && !rematchVotes_.empty()) {
        const bool allAgree = std::all_of(seats_.begin(), seats_.end(), [&](const Seat& s) {
            return !s.human || rematchVotes_.count(s.session) > 0;
        });
        if (allAgree) startRematch();
    }
}

void KingRoom::onCommand(SessionId session, const std::string& command, const net::ServerObject& params) {
    if (seatOf(session) < 0) return;
    if (command == "PLAYER_READY_FOR_GAME") {
        if (initSent_.count(session)) return;  // the app already holds the room's objects
        // The order matters: INIT_GAME goes out first, then the session is marked, and only then
        // does the match start, so updates caused by the start reach this app after its initial
        // snapshot.
        sendTo(session, "INIT_GAME", buildSnapshot(match_, seatViews(), flagsFor(session, false)));
        initSent_.insert(session);
        match_.start();
    } else if (command == "SELECT_CONTRACT") {
        selectContract(session, params);
    } else if (command == "PLAY_CARD") {
        playCard(session, params);
    } else if (command == "KING_REMATCH") {
        if (match_.phase() != Phase::MatchComplete || !initSent_.count(session)) return;
        rematchVotes_.insert(session);
        // Only the first vote sets the deadline; later votes do not extend it. Bots count as
        // agreeing, so a lone member's vote starts the rematch at once.
        if (!rematchDeadline_) rematchDeadline_ = clock_ + options_.rematchWait;
        const bool allAgree = std::all_of(seats_.begin(), seats_.end(), [&](const Seat& s) {
            return !s.human || rematchVotes_.count(s.session) > 0;
        });
        if (allAgree) startRematch();
    } else {
        context().warn(session, "room-unknown",
                       "room " + std::to_string(info().id) + ": unknown command '" + command + "' ignored");
    }
}

void KingRoom::tick(double seconds) {
    // Written as a negation so that NaN is refused along with zero and negative steps; a NaN added
    // to clock_ would stay there and the deadline would never be reached.
    if (!(seconds > 0.0)) return;
    clock_ += seconds;
    match_.advance(seconds);
    if (rematchDeadline_ && clock_ >= *rematchDeadline_) startRematch();
}

void KingRoom::startRematch() {
    // Cleared before anyone is removed: leave() checks both the deadline and the votes, and would
    // otherwise start the rematch again from inside this loop.
    rematchDeadline_.reset();
    rematchVotes_.clear();
    // Each match holds its own fee: a member who can no longer cover it gets no seat in the next.
    if (info().entryFee > 0) {
        for (SessionId session : members()) {
            const Seat& seat = seats_[seatOf(session)];
            if (!seat.human || context().reserveStake(seat.accountId, info().entryFee)) continue;
            // The match is still complete at this point, so leave() takes no fee and simply puts a
            // bot in the seat.
            leave(session);
            context().dismiss(session, "T_InsufficientFunds");
        }
    }
    // Results are wiped before the match restarts, so that its updates do not show the last
    // match's winner and rewards.
    for (Seat& s : seats_) {
        s.isWinner = false;
        s.moneyReward = 0;
        s.xpReward = 0;
    }
    match_.rematch();
}

// Gives the seat a session may move for now, or -1. That is its own seat on its own turn, or the
// bot's seat while the turn is delegated to it: a member at seat 0 gets 2 when it moves for the
// bot at seat 2.
int KingRoom::actingSeatFor(SessionId session) const {
    const int active = match_.activeSeat();
    if (active < 0 || !initSent_.count(session)) return -1;
    const Seat& seat = seats_[active];
    if (seat.human) return seat.session == session ? active : -1;
    return delegate_ == session && match_.turnDelegated() ? active : -1;
}

void KingRoom::playCard(SessionId session, const net::ServerObject& params) {
    const auto id = params.tryGetInt("objId");
    const auto card = id ? ids::cardFromId(match_, *id) : std::nullopt;
    const int seat = actingSeatFor(session);
    if (!card)
        context().warn(session, "room-refused",
                       "room " + std::to_string(info().id) + ": PLAY_CARD without a valid card id refused");
    // chooseCard draws no random numbers, so asking it again for the same position gives the same
    // card to compare with. An illegal card skips this branch and goes to match_.playCard below.
    if (card && seat >= 0 && !seats_[seat].human && match_.canBePlayed(*card) &&
        ServerBot::chooseCard(match_, seat) != *card) {
        replaceDelegatedMove();
        return;
    }
    // The tests run left to right, so the match is asked only with a real card and a valid seat.
    // Any refusal is answered with an empty PLAY_CARD_ERROR.
    if (!card || seat < 0 || match_.playCard(seat, *card) != MoveResult::Ok)
        sendTo(session, "PLAY_CARD_ERROR", net::ServerObject{});
}

void KingRoom::replaceDelegatedMove() {
    // A delegated move that is legal but not the bot's would let an app play a bot seat to lose;
    // the bot's own move is made instead, at once, since the app believes it has moved.
    ++replacedDelegatedMoves_;
    match_.moveForActiveSeat();
}

void KingRoom::selectContract(SessionId session, const net::ServerObject& params) {
    const auto id = params.tryGetInt("contract");
    const auto contract = id ? contractFromId(*id) : std::nullopt;
    if (!contract) {
        context().warn(
            session, "room-refused",
            "room " + std::to_string(info().id) + ": SELECT_CONTRACT without a valid contract ignored");
        return;
    }
    // Club is the filler for contracts without a trump. ServerBot::chooseContract fills in the
    // same suit, so comparing both fields below works for those contracts too.
    Suit trump = Suit::Club;
    if (*contract == Contract::Trump) {
        const std::string* name = params.tryGetUtfString("trump");
        const auto suit = name ? suitFromName(*name) : std::nullopt;
        if (!suit) {
            context().warn(session, "room-refused",
                           "room " + std::to_string(info().id) +
                               ": SELECT_CONTRACT of trump without a valid suit ignored");
            return;
        }
        trump = *suit;
    }
    const int seat = actingSeatFor(session);
    if (seat < 0) return;
    if (!seats_[seat].human) {
        const auto allowed = match_.allowedContracts(seat);
        const bool legal = std::any_of(allowed.begin(), allowed.end(), [&](const ContractChoice& c) {
            return c.contract == *contract && c.trump == trump;
        });
        const ContractChoice own = ServerBot::chooseContract(match_, seat);
        // Only a legal choice that differs from the bot's is replaced; an illegal one is passed on
        // to the match.
        if (legal && (own.contract != *contract || own.trump != trump)) {
            replaceDelegatedMove();
            return;
        }
    }
    match_.selectContract(seat, *contract, trump);
}

void KingRoom::onChange(const Change& change) {
    // Settling comes before publishing, so the update that announces the end already carries the
    // rewards.
    if (change.kind == Change::Kind::MatchComplete) settleMatch();
    publish();
}

void KingRoom::settleMatch() {
    const int winner = match_.winner();
    const Settings& cfg = settings();
    for (int s = 0; s < kSeats; ++s) {
        Seat& seat = seats_[s];
        seat.isWinner = s == winner;
        seat.moneyReward = seat.isWinner ? info().prize : 0;
        seat.xpReward = seat.isWinner ? cfg.matchExperienceWinner : cfg.matchExperiencePlayer;
        // The fee and the prize go to storage in the same moment as the update that shows them.
        if (seat.human) applyRewards(seat.accountId, seat.moneyReward - info().entryFee, seat.xpReward);
        if (seat.human) context().matchFinished(seat.accountId, tier(), seat.isWinner);
    }
    // A second pass, so that all seats are settled before the first matchPlayed call.
    for (const Seat& seat : seats_) {
        if (seat.human) context().matchPlayed(seat.accountId, seat.isWinner);
    }
}

// Picks the app that computes the current bot's move, at most once per turn, however often publish
// runs.
void KingRoom::decideDelegation() {
    const int active = match_.activeSeat();
    // Tested before the turn is recorded as decided: if a member leaves during its own turn, the
    // bot that takes over can still have that turn delegated.
    if (active < 0 || seats_[active].human) {
        delegate_ = kNoSession;
        return;
    }
    if (match_.turnId() == decidedTurn_) return;
    decidedTurn_ = match_.turnId();
    delegate_ = kNoSession;
    if (!options_.delegateBots) return;
    // The next ready member after the bot in seat order, so the work spreads over the apps.
    for (int k = 1; k < kSeats; ++k) {
        const Seat& s = seats_[(active + k) % kSeats];
        if (s.human && initSent_.count(s.session) && match_.delegateTurn()) {
            delegate_ = s.session;
            delegationPending_ = true;
            return;
        }
    }
}

void KingRoom::publish() {
    // Must precede the snapshots, since flagsFor reads the delegate and the pending mark set here.
    decideDelegation();
    const auto views = seatViews();
    for (SessionId session : members()) {
        if (!initSent_.count(session)) continue;  // no update before the app's INIT_GAME
        sendTo(session, "MODEL_UPDATED", buildSnapshot(match_, views, flagsFor(session, delegationPending_)));
    }
    delegationPending_ = false;
}

// With no active seat, or for a session without a seat, only the seat field is filled in. The time
// left is given only to the member whose own turn it is.
RecipientFlags KingRoom::flagsFor(SessionId session, bool delegating) const {
    RecipientFlags f;
    f.seat = seatOf(session);
    const int active = match_.activeSeat();
    if (active < 0 || f.seat < 0) return f;
    if (seats_[active].human && seats_[active].session == session) {
        f.playAllowed = true;
        f.timeout = match_.secondsLeft(active);
    } else if (!seats_[active].human && delegating && delegate_ == session) {
        // Each flagged update makes the app schedule one move, so only one update carries it.
        f.playAllowed = true;
        f.calcBotMove = true;
    }
    return f;
}

std::array<SeatView, kSeats> KingRoom::seatViews() const {
    std::array<SeatView, kSeats> views;
    for (int s = 0; s < kSeats; ++s) {
        const Seat& seat = seats_[s];
        SeatView& v = views[s];
        v.isWinner = seat.isWinner;
        v.moneyReward = seat.moneyReward;
        v.xpReward = seat.xpReward;
        if (seat.human) {
            v.isBot = false;
            v.userId = seat.accountId;
            v.dbId = seat.accountId;
            // Member data is looked up for every snapshot, so a changed name, level or balance
            // shows in the next update.
            if (auto m = member(seat.session)) {
                v.username = m->displayName.empty() ? m->userName : m->displayName;
                v.avatar = m->avatar;
                v.level = m->level;
                v.money = m->money;
            } else {
                v.username = "?";
            }
        } else {
            v.isBot = true;
            v.userId = seat.botUserId;
            v.username = seat.botName;
            v.level = seat.botLevel;
            v.money = seat.botMoney;
        }
    }
    return views;
}

// Passes false for delegating, so fetching a snapshot never asks the app for a second bot move.
net::ServerObject KingRoom::snapshotFor(SessionId session) const {
    return buildSnapshot(match_, seatViews(), flagsFor(session, false));
}

}  // namespace server::king

namespace server::king {
RoomFactory roomFactory() {
    return [](RoomContext& context, const RoomInfo& info) -> std::unique_ptr<Room> {
        KingRoomOptions options;
        options.delegateBots = context.settings().delegateBotMoves;
        const double k = context.settings().roomTimeScale;
        MatchConfig& m = options.match;
        // Set before the loop so that it is scaled with the rest: 10 seconds at a scale of 0.5
        // become 5.
        m.gameCompletePause = context.settings().betweenGamesSeconds;
        for (double* t :
             {&m.contractSeconds, &m.cardSeconds, &m.grace, &m.botMinDelay, &m.botMaxDelay, &m.delegatedWait,
              &m.startPause, &m.trickPause, &m.gameCompletePause, &m.dealPause, &options.rematchWait})
            *t *= k;
        m.timeScale = k;
        return std::make_unique<KingRoom>(context, info, options);
    };
}
}  // namespace server::king
