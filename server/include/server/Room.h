// A game room on king-server: four seats, the members seated in them and the room's own rules.
// The zone creates rooms through the RoomFactory registered for its name and drives them from its
// one thread (join, leave, commands, a steady tick); a room talks back only through RoomContext.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "net/ServerObject.h"
#include "server/Settings.h"

namespace server {

// Identifies one client connection for the life of the server process; never reused, never 0.
using SessionId = std::uint64_t;
inline constexpr SessionId kNoSession = 0;

// What a room may know of a member; read fresh from the session each time it is asked.
struct MemberInfo {
    int accountId = 0;        // the account's database id (the client's userId)
    std::string userName;     // the server user name; never changes
    std::string displayName;  // the Facebook name when linked, else the user name
    std::string avatar;       // picture address, may be empty
    bool guest = true;
    int money = 0;
    int level = 1;
};

// An account's figures after a change made for a room.
struct AccountTotals {
    int money = 0;
    int experience = 0;
    int level = 1;
};

struct RoomInfo {
    int id = 0;  // unique for the life of the server process
    std::string name;
    std::string zone;
    int tier = 0;
    int entryFee = 0;
    int prize = 0;
};

// The server's side of a room: the only way a room reaches members, storage or settings.
class RoomContext {
public:
    virtual ~RoomContext() = default;
    // Sends a room-level reply or push to one session; a session that is gone is skipped.
    virtual void send(SessionId to, const std::string& command, const net::ServerObject& params) = 0;
    virtual std::optional<MemberInfo> memberInfo(SessionId session) const = 0;
    // Settles one account's match: adds the deltas (either may be negative) in one transaction,
    // which also ends the stake held for that match, and returns the new figures. A debit larger
    // than the coins held is refused whole (logged), never cut to 0. A level crossed on the way
    // pays its level-up coins in the same transaction and the account's session, if any, gets a
    // "LEVEL_UP" push. Empty when refused, the account does not exist or storage failed (logged).
    virtual std::optional<AccountTotals> applyRewards(int accountId, int moneyDelta, int experienceDelta) = 0;
    // Holds the entry fee of the next match of a seated member, as the seating did for its first:
    // until that match is settled nothing else may spend those coins. False when the account
    // cannot cover it; the room then gives the seat up with dismiss.
    virtual bool reserveStake(int accountId, int fee) {
        (void)accountId;
        (void)fee;
        return true;
    }
    // Takes a member out of the room from the zone's side: the session is told `error` and that it
    // left. The room has already freed the seat itself; the zone calls no room method from here.
    virtual void dismiss(SessionId session, const std::string& error) {
        (void)session;
        (void)error;
    }
    // A warning about what a member sent, written at most once per interval per member and
    // `what`, as every warning about a peer.
    virtual void warn(SessionId session, const std::string& what, const std::string& line) {
        (void)session;
        (void)what;
        (void)line;
    }
    virtual const Settings& settings() const = 0;
    // A human player finished a match in a room of this tier, as its winner or not: the rankings'
    // victories and the tournament's scores count it.
    virtual void matchFinished(int accountId, int tier, bool won) {
        (void)accountId;
        (void)tier;
        (void)won;
    }
    // A uniformly random 64-bit value from the server's generator (seedable for tests).
    virtual std::uint64_t random() = 0;
    // A human seat's match came to its end (after its rewards were applied).
    virtual void matchPlayed(int accountId, bool won) {
        (void)accountId;
        (void)won;
    }
};

class Room {
public:
    static constexpr int kSeats = 4;

    Room(RoomContext& context, RoomInfo info) : context_(context), info_(std::move(info)) {}
    virtual ~Room() = default;
    Room(const Room&) = delete;
    Room& operator=(const Room&) = delete;

    const RoomInfo& info() const { return info_; }
    int id() const { return info_.id; }
    const std::string& name() const { return info_.name; }
    int tier() const { return info_.tier; }

    // Seats the session at the lowest free seat and returns the seat (0 to 3), or -1 when the room
    // takes nobody now. The zone has already told nobody; it sends the room-joined message after a
    // successful join, so an override that sends something here reaches the client before it.
    virtual int join(SessionId session);
    // The session left the room: by request, lost connection or a login elsewhere. Unknown
    // sessions are ignored. An override should call the base to free the seat.
    virtual void leave(SessionId session);
    // A room-level request from a member (the zone checks membership first).
    virtual void onCommand(SessionId session, const std::string& command,
                           const net::ServerObject& params) = 0;
    // Called from the zone's steady timer with the seconds since the previous call.
    virtual void tick(double seconds) { (void)seconds; }
    // Whether a newcomer may be seated now; the default: a seat is free.
    virtual bool acceptsPlayers() const { return memberCount() < kSeats; }
    // Whether the zone may discard the room; the default: nobody is seated.
    virtual bool finished() const { return memberCount() == 0; }

    std::vector<SessionId> members() const;
    int memberCount() const;
    int seatOf(SessionId session) const;  // -1 when not seated
    SessionId sessionAt(int seat) const;  // kNoSession when free or out of range

protected:
    void sendTo(SessionId session, const std::string& command, const net::ServerObject& params) {
        context_.send(session, command, params);
    }
    void sendToAll(const std::string& command, const net::ServerObject& params);
    std::optional<MemberInfo> member(SessionId session) const { return context_.memberInfo(session); }
    std::optional<AccountTotals> applyRewards(int accountId, int moneyDelta, int experienceDelta) {
        return context_.applyRewards(accountId, moneyDelta, experienceDelta);
    }
    const Settings& settings() const { return context_.settings(); }
    RoomContext& context() { return context_; }

private:
    RoomContext& context_;
    RoomInfo info_;
    std::array<SessionId, kSeats> seats_{};
};

// The room of a zone without game rules of its own: seats fill, nothing else happens.
class PlaceholderRoom : public Room {
public:
    using Room::Room;
    void onCommand(SessionId, const std::string&, const net::ServerObject&) override {}
};

using RoomFactory = std::function<std::unique_ptr<Room>(RoomContext&, const RoomInfo&)>;

namespace king {
// Defined by the King game library (server/king) when it provides King rooms; king-server
// registers it for the zone "King" when that library is linked, else King rooms are placeholders.
RoomFactory roomFactory();
}  // namespace king

}  // namespace server
