// The King match as the server last described it: every card, zone and seat held by object id so
// that each snapshot is applied as a difference and raises just the events the table animates.
// Also runs the local player's turn countdown and schedules the moves the server delegates to
// this app; its choices leave as events on the bus, never as requests.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "king/models/CardModel.h"
#include "king/models/CardZoneModel.h"
#include "king/models/GameScoreInfo.h"
#include "king/models/KingPlayerModel.h"
#include "models/BaseGameModel.h"
#include "models/Countdown.h"

class KingBot;
class TimeEvent;
namespace net {
class ServerObject;
class ServerArray;
}  // namespace net

class KingModel : public BaseGameModel, public std::enable_shared_from_this<KingModel> {
public:
    // Raised on the model when the bot has made the local player's move after the turn ran out;
    // data: the expiries the player has left (int), unchanged when the turn did not count.
    static constexpr const char* TURN_PLAYED_FOR_YOU = "TURN_PLAYED_FOR_YOU";
    // An expired turn counts against the player only when the table was in view at its start or
    // later with at least this many seconds of it left (or all of a shorter turn): a turn spent
    // behind a window is not a miss.
    static constexpr std::int32_t SEEN_SECONDS = 5;

    // Whether the table is in view now (no window or panel over it).
    using InViewFn = std::function<bool()>;

    // Uniform in [0, 1).
    using RandomFn = std::function<double()>;
    // A card the relative choice may not take.
    using CardFilter = bool (*)(const CardModel& card);

    explicit KingModel(std::shared_ptr<const net::GameRoom> gameRoom = nullptr);
    ~KingModel() override;

    // Counts the turn countdown with the app's timer and listens for its expiry.
    void postConstruct() override;

    // A first snapshot ("INIT_GAME"): every card, zone and seat is made anew.
    void fromServerObject(const net::ServerObject& game);
    // A later snapshot ("MODEL_UPDATED"), applied as a difference to the objects held.
    void updateFrom(const net::ServerObject& game);

    // Enters an object under its id; a later object with the same id takes the entry.
    // (Named so because `register` is reserved.)
    void registerObject(SimpleModel& object);
    // Appends the card to the zone held under `zoneId`; false (and no change) when there is none.
    bool moveCardToZone(const std::shared_ptr<CardModel>& card, std::int32_t zoneId);
    SimpleModel* objectById(std::int32_t id) const;

    // The local seat: the last seat with a name whose user is the local player; seat 0 when none.
    std::int32_t myIndex() const;
    KingPlayerModel* me() const;
    // Screen position of seat i: 0 is the local player's own place, then seat order.
    std::int32_t getPlayerModifiedIndex(std::int32_t index) const;
    std::vector<KingPlayerModel*> sortPlayersByScore() const;

    // Card queries for the bots; every list is new, hand order within a seat. The hands of other
    // seats are mostly face down: a face this app has not seen anywhere is counted as still in
    // some hand, as a stand-in card that lies in no zone (after the seen cards of the hands).
    static CardList getAllowedCards(const KingPlayerModel& seat);
    // Each card equally likely, from the model's random source; null for an empty list.
    CardModel* getRandomCard(const CardList& cards);
    static CardList getPlayerHandCards(const KingPlayerModel& seat, std::string_view suit);
    CardList getUnplayedCards(std::string_view suit, bool includeMyCards, const KingPlayerModel* me) const;
    // Won-tricks zones seat by seat, then the current trick.
    CardList getPlayedCards(std::string_view suit) const;
    // Won-tricks zones only.
    bool cardHasBeenPlayed(std::string_view value, std::string_view suit) const;
    std::uint32_t opponentsOwningSuit(std::string_view suit, const KingPlayerModel* me) const;
    // The seat's card nearest the front of what is left of its suit in `cmp` order; the earlier
    // suit wins a tie. Cards the filter rejects are not taken (they still count for the order).
    CardModel* selectCard(std::span<const std::string_view> suits, const KingPlayerModel& seat,
                          CardModel::CmpFn cmp, CardFilter exclude = nullptr) const;

    // Stops the countdown counting and cancels every scheduled bot move; from then on the model
    // neither moves nor gives up.
    void clean();
    bool cleaned() const { return cleaned_; }
    // Set when the local player's third expired turn gave the match up.
    bool gaveUpOnTimeouts() const { return gaveUpOnTimeouts_; }
    // Unset: the table counts as always in view.
    void setTableInView(InViewFn inView) { inView_ = std::move(inView); }
    // Whether the local player's running turn has been in view long enough to count if it expires.
    bool turnSeen() const { return turnSeen_; }

    void setRandom(RandomFn random) { random_ = std::move(random); }
    double random() const { return random_(); }
    bool calcBotMove() const { return _calcBotMove; }
    bool playAllowed() const { return _playAllowed; }
    // The snapshot just read lets the local player choose or play.
    bool localTurn() const;
    bool isState(std::string_view s) const { return state == s; }

    std::shared_ptr<CardZoneModel> deck;
    std::shared_ptr<CardZoneModel> play;
    // Always exactly four; empty seats until the first snapshot.
    std::vector<std::shared_ptr<KingPlayerModel>> players;
    std::string state;
    std::int32_t contract = 0;
    std::string trump;
    bool heartLeadAllowed = false;
    std::optional<std::vector<std::int32_t>> negativeContracts;
    // By contract id (seven lists), rows in the order played.
    std::optional<std::vector<std::vector<GameScoreInfo>>> scores;
    std::shared_ptr<Countdown> timeout;
    bool gameJustComplete = false;
    bool matchJustComplete = false;
    std::unique_ptr<KingBot> kingBot;

    // Snapshot readers shared by the cards, zones and seats: a missing or mistyped key gives the
    // default and is noted, and the snapshot's notes go out as one trace when it is read.
    std::int32_t readInt(const net::ServerObject& obj, std::string_view key);
    bool readBool(const net::ServerObject& obj, std::string_view key);
    std::string readUtf(const net::ServerObject& obj, std::string_view key);
    net::ServerObject readObject(const net::ServerObject& obj, std::string_view key);

private:
    struct Detached {};
    // The copy that reads an update: not a service, no bot, no listeners.
    KingModel(Detached, std::shared_ptr<const net::GameRoom> gameRoom, std::shared_ptr<AppModel> app);

    void readSnapshot(const net::ServerObject& game);
    // By value ordinal: whether a card of the suit with that value lies face up in any zone.
    std::array<bool, 13> facesSeen(std::string_view suit) const;
    void readScores(const net::ServerArray& sheet);
    void flushNotes(std::string_view what);
    std::optional<std::int32_t> localUserId() const;
    void retireObjects();
    void onTimeout();
    void onTurnTick();
    // Starts the local player's turn countdown at `secs`.
    void beginTurn(std::int32_t secs);
    void noteTurnInView();
    // A strong hold on the model while an event it raises may end the room (null for a model not
    // owned by a shared pointer).
    std::shared_ptr<KingModel> keepAlive();
    void makeBotPlay();
    void scheduleBotPlay();

    std::unordered_map<std::int32_t, SimpleModel*> _objById;
    // Registration order, so an update is applied in the order of its snapshot.
    std::vector<SimpleModel*> _objOrder;
    bool _calcBotMove = false;
    bool _playAllowed = false;
    std::int32_t timeoutSecs_ = 0;
    bool postConstructed_ = false;
    bool detached_ = false;
    bool cleaned_ = false;
    bool gaveUpOnTimeouts_ = false;
    bool turnSeen_ = false;
    bool inLocalTurn_ = false;
    std::int32_t turnSecs_ = 0;
    InViewFn inView_;
    // One stand-in per face (suit by suit, low to high) for the cards of hands not seen.
    std::vector<std::unique_ptr<CardModel>> unseen_;
    RandomFn random_;
    std::set<std::string> notes_;
};
