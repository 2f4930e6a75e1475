/*
 * Keeps one match in step with the server and acts for the local player when a turn expires or is
 * delegated. fromServerObject replaces all zones and seats, while updateFrom reads into a detached
 * scratch model and merges by object id, so held objects keep their identity. After the merge
 * MODEL_UPDATE is raised, and only then is the countdown or the bot's delayed move started. The
 * bot's choices leave as events on the dispatcher. Listeners may end the match inside a raise, so
 * the model is held alive and cleaned_ is tested afterwards.
 */
#include "king/models/KingModel.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <typeinfo>

#include "controllers/TimerController.h"
#include "events/AppEvent.h"
#include "events/TimeEvent.h"
#include "king/ai/KingBot.h"
#include "king/constants/C_CardSuit.h"
#include "king/constants/C_CardVal.h"
#include "king/constants/C_King.h"
#include "king/events/CardEvent.h"
#include "king/events/KingEvent.h"
#include "models/AppModel.h"
#include "models/ShortPlayer.h"
#include "net/ServerObject.h"
#include "net/Types.h"
#include "runtime/Log.h"
#include "tween/Manager.h"

namespace {

KingModel::RandomFn defaultRandom() {
    auto engine = std::make_shared<std::mt19937_64>(std::random_device{}());
    return [engine] { return std::uniform_real_distribution<double>(0.0, 1.0)(*engine); };
}

// Keeps a faulty random source from indexing outside a list.
double clampUnit(double r) {
    // Written as a negation so that NaN, which fails each comparison, also becomes 0.
    if (!(r >= 0.0)) return 0.0;
    if (r >= 1.0) return std::nextafter(1.0, 0.0);
    return r;
}

}  // namespace

KingModel::KingModel(std::shared_ptr<const net::GameRoom> gameRoom)
    : BaseGameModel(std::move(gameRoom)),
      deck(std::make_shared<CardZoneModel>(nullptr, this)),
      play(std::make_shared<CardZoneModel>(nullptr, this)),
      timeout(std::make_shared<Countdown>(0)),
      random_(defaultRandom()) {
    for (int i = 0; i < C_King::NUM_PLAYERS; ++i) players.push_back(std::make_shared<KingPlayerModel>(this));
    for (std::string_view suit : C_CardSuit::SUITS)
        for (std::string_view value : C_CardVal::VALUES) {
            // Stored suit by suit, so a face sits at suit ordinal * 13 + value ordinal: suit 2,
            // value 5 is entry 31. getUnplayedCards relies on this order.
            unseen_.push_back(std::make_unique<CardModel>(this));
            unseen_.back()->setFace(suit, value);
        }
    // The bot's per-game reset must be the first listener of MODEL_UPDATE.
    kingBot = std::make_unique<KingBot>(*this);
}

KingModel::KingModel(Detached, std::shared_ptr<const net::GameRoom> gameRoom, std::shared_ptr<AppModel> app)
    : BaseGameModel(std::move(gameRoom)),
      deck(std::make_shared<CardZoneModel>(nullptr, this)),
      play(std::make_shared<CardZoneModel>(nullptr, this)),
      timeout(std::make_shared<Countdown>(0)),
      detached_(true),
      random_([] { return 0.0; }) {
    appModel = std::move(app);
}

KingModel::~KingModel() {
    // The delayed bot move captures a bare this, so it must not outlive the model.
    if (!detached_) tween::Manager::current().killDelayedCallsTo(this);
    if (timeout) timeout->offAll(this);
    retireObjects();
}

void KingModel::postConstruct() {
    if (postConstructed_) return;
    postConstructed_ = true;
    timeout->on(TimeEvent::COMPLETE, this, &KingModel::onTimeout);
    timeout->on(TimeEvent::TICK, this, &KingModel::onTurnTick);
    if (appModel && appModel->timerController) appModel->timerController->registerCountdown(timeout);
}

void KingModel::clean() {
    // Set first: callbacks that still arrive test this flag and do nothing more.
    cleaned_ = true;
    if (appModel && appModel->timerController) appModel->timerController->unregisterCountdown(timeout);
    tween::Manager::current().killDelayedCallsTo(this);
}

// ---------------------------------------------------------------------------------------------
// Reading

std::int32_t KingModel::readInt(const net::ServerObject& obj, std::string_view key) {
    // A missing or mistyped key gives 0 and leaves a note, which flushNotes later reports with the
    // others in one trace line. The other readers do the same with false, an empty string or an
    // empty object.
    if (auto v = obj.tryGetInt(key)) return *v;
    notes_.emplace(key);
    return 0;
}

bool KingModel::readBool(const net::ServerObject& obj, std::string_view key) {
    if (auto v = obj.tryGetBool(key)) return *v;
    notes_.emplace(key);
    return false;
}

std::string KingModel::readUtf(const net::ServerObject& obj, std::string_view key) {
    if (const std::string* v = obj.tryGetUtfString(key)) return *v;
    notes_.emplace(key);
    return {};
}

net::ServerObject KingModel::readObject(const net::ServerObject& obj, std::string_view key) {
    if (const net::ServerObject* v = obj.tryGetObject(key)) return *v;
    notes_.emplace(key);
    return {};
}

void KingModel::flushNotes(std::string_view what) {
    if (notes_.empty()) return;
    std::string line = "KingModel: ";
    line += what;
    line += " lacks or mistypes";
    for (const std::string& k : notes_) line += " \"" + k + "\"";
    line += "; defaults used";
    runtime::trace(line);
    notes_.clear();
}

void KingModel::registerObject(SimpleModel& object) {
    // On a repeated id the map keeps the last object while _objOrder keeps both; updateFrom uses
    // this to skip the earlier one. Neither owns the objects.
    _objById[object.objId] = &object;
    _objOrder.push_back(&object);
}

SimpleModel* KingModel::objectById(std::int32_t id) const {
    auto it = _objById.find(id);
    return it == _objById.end() ? nullptr : it->second;
}

std::optional<std::int32_t> KingModel::localUserId() const {
    if (!appModel || !appModel->localPlayer || !appModel->localPlayer->user) return std::nullopt;
    return appModel->localPlayer->user->id;
}

void KingModel::retireObjects() {
    // Objects that a component still holds must not point into what is replaced.
    for (auto& seat : players) {
        for (auto* zone : {seat->hand.get(), seat->trick.get()})
            for (auto& c : zone->cards) c->zone = nullptr, c->owner = nullptr;
    }
    for (auto* zone : {deck.get(), play.get()})
        for (auto& c : zone->cards) c->zone = nullptr, c->owner = nullptr;
}

std::shared_ptr<KingModel> KingModel::keepAlive() {
    // Null when no shared_ptr owns the model, as with the scratch model on updateFrom's stack.
    return weak_from_this().lock();
}

void KingModel::fromServerObject(const net::ServerObject& game) {
    const auto self = keepAlive();
    retireObjects();
    _objById.clear();
    _objOrder.clear();
    readSnapshot(game);
    inLocalTurn_ = localTurn();
}

// True when the player must choose in person: a delegated turn belongs to the bot, and the other
// states offer no choice.
bool KingModel::localTurn() const {
    return _playAllowed && !_calcBotMove &&
           (state == C_King::GAME_RUNNING || state == C_King::SELECT_CONTRACT);
}

void KingModel::readSnapshot(const net::ServerObject& game) {
    deck = std::make_shared<CardZoneModel>(nullptr, this);
    deck->fromServerObject(readObject(game, "deck"));
    play = std::make_shared<CardZoneModel>(nullptr, this);
    play->fromServerObject(readObject(game, "play"));

    const net::ServerArray* seats = game.tryGetArray("players");
    const std::size_t seatCount = seats ? seats->size() : 0;
    if (seatCount != static_cast<std::size_t>(C_King::NUM_PLAYERS))
        runtime::trace("KingModel: snapshot has " + std::to_string(seatCount) +
                       " seats, not 4; the rest are empty");
    const std::optional<std::int32_t> me = localUserId();
    std::vector<std::shared_ptr<KingPlayerModel>> seatList;
    for (std::size_t i = 0; i < static_cast<std::size_t>(C_King::NUM_PLAYERS); ++i) {
        auto seat = std::make_shared<KingPlayerModel>(this);
        const net::ServerObject* obj = seats ? seats->tryGetObject(i) : nullptr;
        if (obj) seat->fromServerObject(*obj);
        // Only the local player's own seat counts; another seat's flag must not make this app
        // play.
        if (seat->calcBotMove && me && seat->userId == *me) _calcBotMove = true;
        seatList.push_back(std::move(seat));
    }
    players = std::move(seatList);

    heartLeadAllowed = readBool(game, "heartLeadAllowed");
    state = readUtf(game, "state");
    trump = readUtf(game, "trump");
    contract = readInt(game, "contract");
    timeoutSecs_ = readInt(game, "timeout");
    flushNotes("a snapshot");

    // 0 completes at once, so an expired turn is played here, before the rest is read.
    turnSeen_ = false;
    beginTurn(timeoutSecs_);

    _playAllowed = readBool(game, "playAllowed");
    if (const net::ServerArray* list = game.tryGetArray("negativeContracts")) {
        std::vector<std::int32_t> ids;
        for (std::size_t i = 0; i < list->size(); ++i) {
            if (auto id = list->tryGetInt(i))
                ids.push_back(*id);
            else
                runtime::trace("KingModel: a negative contract is not an int; skipped");
        }
        negativeContracts = std::move(ids);
    }
    if (const net::ServerArray* sheet = game.tryGetArray("scores")) readScores(*sheet);
    notes_.clear();
}

void KingModel::readScores(const net::ServerArray& sheet) {
    if (sheet.size() > static_cast<std::size_t>(C_King::NUM_CONTRACTS))
        runtime::trace("KingModel: score sheet has " + std::to_string(sheet.size()) +
                       " contracts; extra ignored");
    std::vector<std::vector<GameScoreInfo>> rows(C_King::NUM_CONTRACTS);
    for (std::size_t c = 0; c < sheet.size() && c < rows.size(); ++c) {
        const net::ServerArray contractRows = sheet.getArray(c);
        for (std::size_t r = 0; r < contractRows.size(); ++r) {
            const net::ServerObject* row = contractRows.tryGetObject(r);
            if (!row) continue;
            GameScoreInfo info;
            info.fromServerObj(*row);
            rows[c].push_back(info);
        }
    }
    scores = std::move(rows);
}

// ---------------------------------------------------------------------------------------------
// Updates

void KingModel::updateFrom(const net::ServerObject& game) {
    // Listeners of this update may give the match up and so end the room: the model, its
    // countdown included, stays whole until the update is applied.
    const auto self = keepAlive();
    // Its objects go away when this method ends, so no pointer to them may be kept here.
    KingModel newer(Detached{}, _gameRoom, appModel);
    newer.readSnapshot(game);

    // Both flags compare old and new state, so they must be set before state is overwritten. Each
    // holds for one update: a second GAME_COMPLETE in a row makes the first flag false again.
    gameJustComplete = state != C_King::GAME_COMPLETE && newer.state == C_King::GAME_COMPLETE;
    matchJustComplete = state != C_King::MATCH_COMPLETE && newer.state == C_King::MATCH_COMPLETE;

    state = newer.state;
    trump = newer.trump;
    contract = newer.contract;
    heartLeadAllowed = newer.heartLeadAllowed;
    _calcBotMove = newer._calcBotMove;
    _playAllowed = newer._playAllowed;

    // In the snapshot's own order, so cards that enter one zone together keep the server's order.
    for (SimpleModel* obj : newer._objOrder) {
        if (newer.objectById(obj->objId) != obj) continue;  // superseded by a later duplicate
        SimpleModel* held = objectById(obj->objId);
        // An id not held here, or held as another type, is passed over: this loop changes held
        // objects and adds none.
        if (held && typeid(*held) == typeid(*obj)) held->compareTo(*obj);
    }

    // A snapshot without a score sheet keeps the old one, whereas the negative contracts are
    // replaced even when it brings none.
    if (newer.scores) scores = std::move(newer.scores);
    negativeContracts = std::move(newer.negativeContracts);

    KingEvent e(KingEvent::MODEL_UPDATE);
    dispatchEvent(e);
    // A listener may have called clean; a countdown or bot move started now would act for a match
    // already left.
    if (cleaned_) return;

    timeout->reset();
    const bool myTurn = localTurn();
    // A turn that begins takes nothing over from the one before.
    if (!myTurn || !inLocalTurn_) turnSeen_ = false;
    // turnSeen_ thus survives only when two updates in a row find it the player's turn, as when
    // news arrives in the middle of it.
    inLocalTurn_ = myTurn;
    if (_playAllowed) {
        if (_calcBotMove) {
            scheduleBotPlay();
        } else if (myTurn) {
            beginTurn(newer.timeoutSecs_);
        }
    }
}

void KingModel::beginTurn(std::int32_t secs) {
    // Seen before it is set: 0 expires inside the set.
    turnSecs_ = secs;
    if (!inView_ || inView_()) turnSeen_ = true;
    timeout->setSecondsRemaining(secs);
}

// A glimpse near the end does not count: the time left must be at least SEEN_SECONDS, or the whole
// turn if that is shorter. If SEEN_SECONDS were 5, a 20 s turn would need 5 s left and a 3 s turn
// all 3. Looking away later does not undo the flag.
void KingModel::noteTurnInView() {
    const std::int32_t left = timeout->getSecondsRemaining();
    if (left > 0 && left >= std::min(SEEN_SECONDS, turnSecs_) && (!inView_ || inView_())) turnSeen_ = true;
}

void KingModel::onTurnTick() {
    if (!cleaned_) noteTurnInView();
}

void KingModel::scheduleBotPlay() {
    if (cleaned_) return;
    // Between 1.5 and 4 s; a draw of 0.5 gives 2.75 s.
    const double delay = 1.5 + 2.5 * clampUnit(random_());
    // Each delegated update gets its own move: a pending one is not replaced.
    tween::Manager::current().delayedCall(
        delay, [this] { makeBotPlay(); }, tween::CallKey(this, "makeBotPlay"));
}

void KingModel::onTimeout() {
    if (cleaned_) return;
    const std::optional<std::int32_t> me = localUserId();
    if (!me) return;
    // Giving up ends the room and releases the model inside the raise.
    const auto self = keepAlive();
    for (std::size_t i = 0; i < players.size(); ++i) {
        KingPlayerModel& seat = *players[i];
        if (!seat.isActive || seat.userId != *me) continue;
        if (state != C_King::GAME_RUNNING && state != C_King::SELECT_CONTRACT) continue;
        // An expiry costs a timeout only if the player had the turn in view, or if there is no
        // inView_ test. With 1 left, a seen turn brings it to 0 and gives the match up, while an
        // unseen one leaves 1 and the bot plays.
        const bool counts = turnSeen_ || !inView_;
        turnSeen_ = false;
        if (counts) --seat.timeoutsRemaining;
        if (seat.timeoutsRemaining > 0) {
            makeBotPlay();
            if (cleaned_) return;
            di::Event told(TURN_PLAYED_FOR_YOU, false, seat.timeoutsRemaining);
            dispatchEvent(told);
        } else {
            // Set before the raise, so that it already holds while the listeners run.
            gaveUpOnTimeouts_ = true;
            if (dispatcher) {
                AppEvent e(AppEvent::GIVE_UP_CONFIRMED);
                dispatcher->dispatchEvent(e);
            }
            return;
        }
        if (cleaned_) return;
    }
}

// Reached from the delayed call and from an expired turn. It only sends the choice; the cards and
// the contract here stay as they are until an update brings the change. Without a choice or a
// dispatcher nothing is sent.
void KingModel::makeBotPlay() {
    if (!kingBot || cleaned_) return;
    const auto self = keepAlive();
    if (state == C_King::SELECT_CONTRACT) {
        if (!kingBot->selectContract()) return;
        if (!dispatcher) return;
        if (kingBot->contractToSelect == C_King::TRUMP) {
            KingEvent e(KingEvent::TRUMP_SELECTED, std::string(kingBot->trumpToSelect.value_or("")));
            dispatcher->dispatchEvent(e);
        } else {
            KingEvent e(KingEvent::NEGATIVE_CONTRACT_SELECTED, kingBot->contractToSelect);
            dispatcher->dispatchEvent(e);
        }
    } else if (state == C_King::GAME_RUNNING) {
        CardModel* card = kingBot->getPlayCard();
        if (!card || !dispatcher) return;
        CardEvent e(CardEvent::PLAY_CARD_REQ, card->shared_from_this());
        dispatcher->dispatchEvent(e);
    }
}

bool KingModel::moveCardToZone(const std::shared_ptr<CardModel>& card, std::int32_t zoneId) {
    // An unknown id and an id of something other than a zone both give null. Taking the card out
    // of its old zone is left to the caller, as CardModel::compareTo does.
    auto* zone = dynamic_cast<CardZoneModel*>(objectById(zoneId));
    if (!zone || !card) {
        runtime::trace("KingModel: no zone " + std::to_string(zoneId) + " for a card; not moved");
        return false;
    }
    zone->add(card);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Seats

std::int32_t KingModel::myIndex() const {
    // 0 means the first seat but also a user who is unknown or not seated; callers cannot tell
    // these apart.
    const std::optional<std::int32_t> me = localUserId();
    std::int32_t index = 0;
    if (!me) return index;
    for (std::size_t i = 0; i < players.size(); ++i)
        if (players[i]->username && players[i]->userId == *me) index = static_cast<std::int32_t>(i);
    return index;
}

KingPlayerModel* KingModel::me() const {
    const std::int32_t i = myIndex();
    return i < static_cast<std::int32_t>(players.size()) ? players[static_cast<std::size_t>(i)].get()
                                                         : nullptr;
}

// Turns the table so that the local player is at 0: seen from seat 2, seat 3 becomes (4+3-2)%4 = 1
// and seat 1 becomes 3. The second addition keeps a negative index within 0 to 3.
std::int32_t KingModel::getPlayerModifiedIndex(std::int32_t index) const {
    return ((C_King::NUM_PLAYERS + index - myIndex()) % C_King::NUM_PLAYERS + C_King::NUM_PLAYERS) %
           C_King::NUM_PLAYERS;
}

std::vector<KingPlayerModel*> KingModel::sortPlayersByScore() const {
    std::vector<KingPlayerModel*> out;
    for (const auto& p : players) out.push_back(p.get());
    // Stable, so tied seats keep table order: scores 5, 9, 5, 7 give seats 1, 3, 0, 2.
    std::stable_sort(out.begin(), out.end(), [](const KingPlayerModel* a, const KingPlayerModel* b) {
        return a->gameScore > b->gameScore;
    });
    return out;
}

// ---------------------------------------------------------------------------------------------
// Card queries

CardList KingModel::getAllowedCards(const KingPlayerModel& seat) {
    CardList out;
    for (const auto& c : seat.hand->cards)
        if (c->canBePlayed) out.push_back(c.get());
    return out;
}

CardModel* KingModel::getRandomCard(const CardList& cards) {
    if (cards.empty()) return nullptr;
    auto i = static_cast<std::size_t>(std::floor(clampUnit(random_()) * static_cast<double>(cards.size())));
    return cards[std::min(i, cards.size() - 1)];
}

CardList KingModel::getPlayerHandCards(const KingPlayerModel& seat, std::string_view suit) {
    CardList out;
    for (const auto& c : seat.hand->cards)
        if (c->suit == suit) out.push_back(c.get());
    return out;
}

// Marks, by value ordinal, the suit's faces that this app can see in some zone. Face-down cards
// have ordinal -1 and mark nothing.
std::array<bool, 13> KingModel::facesSeen(std::string_view suit) const {
    std::array<bool, 13> seen{};
    auto mark = [&](const CardZoneModel& zone) {
        for (const auto& c : zone.cards)
            if (c->valueOrdinal >= 0 && c->valueOrdinal < 13 && c->suit == suit)
                seen[static_cast<std::size_t>(c->valueOrdinal)] = true;
    };
    mark(*deck);
    mark(*play);
    for (const auto& seat : players) {
        mark(*seat->hand);
        mark(*seat->trick);
    }
    return seen;
}

CardList KingModel::getUnplayedCards(std::string_view suit, bool includeMyCards,
                                     const KingPlayerModel* me) const {
    CardList out;
    bool faceDown = false;
    for (const auto& seat : players) {
        for (const auto& c : seat->hand->cards) faceDown |= !c->faceKnown();
        if (!includeMyCards && seat.get() == me) continue;
        for (const auto& c : seat->hand->cards)
            if (c->suit == suit) out.push_back(c.get());
    }
    // Stand-ins only while some hand is face down to this app: a model that holds every face
    // (or only some cards of a made-up position) has nothing hidden to count.
    const std::int32_t s = C_CardSuit::ordinal(suit);
    if (!faceDown || s < 0 || unseen_.empty()) return out;
    const bool running = state == C_King::GAME_RUNNING;
    const std::array<bool, 13> seen = facesSeen(suit);
    for (std::size_t v = 0; v < seen.size(); ++v) {
        if (seen[v]) continue;
        CardModel& standIn = *unseen_[static_cast<std::size_t>(s) * seen.size() + v];
        standIn.penalty = running ? C_King::cardPenalty(contract, standIn.suit, standIn.value) : 0;
        out.push_back(&standIn);
    }
    return out;
}

CardList KingModel::getPlayedCards(std::string_view suit) const {
    CardList out;
    for (const auto& seat : players)
        for (const auto& c : seat->trick->cards)
            if (c->suit == suit) out.push_back(c.get());
    for (const auto& c : play->cards)
        if (c->suit == suit) out.push_back(c.get());
    return out;
}

// Looks at won tricks only; a card in the current trick does not count yet, though getPlayedCards
// lists it.
bool KingModel::cardHasBeenPlayed(std::string_view value, std::string_view suit) const {
    for (const auto& seat : players)
        for (const auto& c : seat->trick->cards)
            if (c->suit == suit && c->value == value) return true;
    return false;
}

std::uint32_t KingModel::opponentsOwningSuit(std::string_view suit, const KingPlayerModel* me) const {
    std::uint32_t n = 0;
    for (const auto& seat : players)
        if (seat.get() != me && seat->mayOwnSuit(suit)) ++n;
    return n;
}

// Picks the card of the seat's hand that stands furthest forward in its suit's order among all
// unplayed cards, so its rank against the other hands decides. If the seat's first spade has one
// unplayed card before it (p 1) and its first heart none (p 0), the heart wins. Equal positions go
// to the suit named first; null means that no card qualified.
CardModel* KingModel::selectCard(std::span<const std::string_view> suits, const KingPlayerModel& seat,
                                 CardModel::CmpFn cmp, CardFilter exclude) const {
    CardModel* best = nullptr;
    std::size_t bestPos = 0;
    for (std::string_view suit : suits) {
        CardList all = getUnplayedCards(suit, true, nullptr);
        sortCards(all, cmp);
        for (std::size_t p = 0; p < all.size(); ++p) {
            CardModel* c = all[p];
            if (c->zone != seat.hand.get() || (exclude && exclude(*c))) continue;
            if (!best || p < bestPos) best = c, bestPos = p;
            break;  // later cards of this suit stand further back
        }
    }
    return best;
}
