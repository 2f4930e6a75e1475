/*
 * Runs a one-client server without a thread: asynchronous accepts and reads make progress only
 * inside poll(), which the tests call in turn with the client's own poll. Bytes go through the
 * frame decoder into received, except pings, which are answered at once and not stored. When a
 * connection ends, the peer goes back to accepting.
 */
#include "FakePeer.h"

namespace apptest {

FakePeer::FakePeer() : acceptor_(io_, {asio::ip::address_v4::loopback(), 0}), socket_(io_) {
    port_ = acceptor_.local_endpoint().port();
    accept();
}

void FakePeer::accept() {
    acceptor_.async_accept([this](const asio::error_code& ec, asio::ip::tcp::socket s) {
        if (ec) return;
        socket_ = std::move(s);
        // A frame cut off with the previous connection must not be joined to the first bytes of
        // this one.
        decoder_.reset();
        ++generation_;
        read();
    });
}

void FakePeer::read() {
    const std::uint64_t gen = generation_;
    socket_.async_read_some(asio::buffer(buf_), [this, gen](const asio::error_code& ec, std::size_t n) {
        // drop() raises the generation, so a read of the old connection that finishes late can't
        // close or read from its successor.
        if (gen != generation_) return;
        if (ec) {
            asio::error_code ignored;
            socket_.close(ignored);
            accept();
            return;
        }
        decoder_.feed(buf_.data(), n);
        // One read may bring several frames or part of one; the rest waits in the decoder.
        for (;;) {
            auto r = decoder_.next();
            if (r.status != net::FrameDecoder::Status::Message) break;
            if (r.message.kind == net::MessageKind::Ping) {
                push(net::Message{net::MessageKind::Pong, {}, std::nullopt, {}});
                continue;
            }
            received.push_back(std::move(r.message));
        }
        read();
    });
}

void FakePeer::poll() {
    // A stopped io_context runs no handlers until it is restarted.
    if (io_.stopped()) io_.restart();
    io_.poll();
}

void FakePeer::push(const net::Message& m) {
    auto bytes = net::encodeFrame(m);
    asio::write(socket_, asio::buffer(bytes));
}

void FakePeer::drop() {
    ++generation_;
    asio::error_code ignored;
    socket_.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
    socket_.close(ignored);
    accept();
}

std::size_t FakePeer::count(net::MessageKind kind) const {
    std::size_t n = 0;
    for (const auto& m : received) n += m.kind == kind;
    return n;
}

const net::Message* FakePeer::last(net::MessageKind kind, const std::string& command) const {
    for (auto it = received.rbegin(); it != received.rend(); ++it) {
        if (it->kind == kind && (command.empty() || it->command == command)) return &*it;
    }
    return nullptr;
}

}  // namespace apptest
