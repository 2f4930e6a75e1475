// One client's way in to the zone, as the network front sees it: a socket connection or an HTTP
// tunnel session. The front hands every message for a session to its link and never needs to know
// which kind it is.
#pragma once

#include <optional>
#include <string>

#include "net/Codec.h"

namespace server {

class SessionLink {
public:
    virtual ~SessionLink() = default;
    // Queues one message for the client.
    virtual void deliver(const net::Message& message) = 0;
    // Ends the link once what was queued has reached the client. The end is reported through
    // Network::linkEnded, never from inside this call.
    virtual void close(const std::string& reason) = 0;
};

// What goes out instead of a message that cannot be framed (too large for a frame): a client that
// waits for a reply is told it failed, never left waiting. Empty for an "ERROR" itself.
inline std::optional<net::Message> undeliverableNotice(const net::Message& message) {
    if (message.command == "ERROR") return std::nullopt;
    net::Message notice;
    notice.kind = net::MessageKind::Response;
    notice.command = "ERROR";
    notice.params.putUtfString("error", "T_ServerError");
    return notice;
}

}  // namespace server
