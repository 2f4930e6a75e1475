// A stand-in game server on a loopback port: accepts one client at a time, keeps every message the
// client sends, and sends what a test tells it to.
#pragma once

#include <array>
#include <asio.hpp>
#include <cstdint>
#include <vector>

#include "net/Codec.h"

namespace apptest {

class FakePeer {
public:
    FakePeer();
    std::uint16_t port() const { return port_; }
    void poll();
    bool connected() const { return socket_.is_open(); }
    void push(const net::Message& m);
    // Closes the client's connection and waits for the next one.
    void drop();

    std::vector<net::Message> received;
    std::size_t count(net::MessageKind kind) const;
    // The last message of that kind and command ("" for any), or null.
    const net::Message* last(net::MessageKind kind, const std::string& command = "") const;

private:
    void accept();
    void read();

    asio::io_context io_;
    asio::ip::tcp::acceptor acceptor_;
    asio::ip::tcp::socket socket_;
    net::FrameDecoder decoder_;
    std::array<std::uint8_t, 16384> buf_{};
    std::uint16_t port_ = 0;
    std::uint64_t generation_ = 0;
};

}  // namespace apptest
