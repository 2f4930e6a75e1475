/*
 * Maps sessions to a fixed set of seats, with kNoSession marking a free one. A session holds at
 * most one seat, which join ensures by asking seatOf first. Lookups that find nothing answer -1 or
 * kNoSession.
 */
#include "server/Room.h"

namespace server {

int Room::join(SessionId session) {
    if (session == kNoSession || seatOf(session) >= 0 || !acceptsPlayers()) return -1;
    // The lowest free seat is taken; a full room gives -1.
    for (int seat = 0; seat < kSeats; ++seat) {
        if (seats_[static_cast<std::size_t>(seat)] == kNoSession) {
            seats_[static_cast<std::size_t>(seat)] = session;
            return seat;
        }
    }
    return -1;
}

void Room::leave(SessionId session) {
    for (auto& s : seats_) {
        if (s == session) s = kNoSession;
    }
}

std::vector<SessionId> Room::members() const {
    std::vector<SessionId> out;
    for (SessionId s : seats_) {
        if (s != kNoSession) out.push_back(s);
    }
    return out;
}

int Room::memberCount() const {
    int n = 0;
    for (SessionId s : seats_) n += s != kNoSession ? 1 : 0;
    return n;
}

int Room::seatOf(SessionId session) const {
    if (session == kNoSession) return -1;
    for (int seat = 0; seat < kSeats; ++seat) {
        if (seats_[static_cast<std::size_t>(seat)] == session) return seat;
    }
    return -1;
}

SessionId Room::sessionAt(int seat) const {
    if (seat < 0 || seat >= kSeats) return kNoSession;
    return seats_[static_cast<std::size_t>(seat)];
}

void Room::sendToAll(const std::string& command, const net::ServerObject& params) {
    // members returns a copy, so a seat freed while sending does not disturb the loop.
    for (SessionId s : members()) context_.send(s, command, params);
}

}  // namespace server
