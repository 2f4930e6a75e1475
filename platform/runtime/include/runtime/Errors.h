// Where errors that nothing caught end up: the frame loop, the URL loader and other dispatch
// boundaries hand them here, listeners (the app's error reporter, analytics) hear of them, and
// the app goes on.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace runtime {

struct ErrorReport {
    enum class Kind {
        Exception,  // a std::exception: `message` is its class and what()
        Message,    // a failure described in words (an error event nobody listened to)
        Other,      // something thrown that is not a std::exception: `message` says only that
    };
    Kind kind = Kind::Message;
    std::string message;
    std::exception_ptr exception;  // empty for Kind::Message
    std::string where;             // the boundary that caught it ("frame step tweens", ...)
};

class Errors {
  public:
    using Listener = std::function<void(const ErrorReport&)>;
    using Token = std::uint64_t;

    Errors() = default;
    Errors(const Errors&) = delete;
    Errors& operator=(const Errors&) = delete;

    // The process-wide sink used where no other is given.
    static Errors& global();

    Token subscribe(Listener listener);
    void unsubscribe(Token token);

    void report(std::exception_ptr error, std::string_view where = {});
    void report(std::string message, std::string_view where = {});

    // Reports since construction (tests, and a reporter that wants to know it missed some).
    std::uint64_t reportCount() const { return count_; }

    // "Class: what()" for a std::exception, else a fixed text.
    static std::string describe(const std::exception_ptr& error, ErrorReport::Kind* kind = nullptr);

  private:
    void deliver(const ErrorReport& report);

    std::vector<std::pair<Token, Listener>> listeners_;
    Token nextToken_ = 1;
    std::uint64_t count_ = 0;
    int depth_ = 0;
};

// Runs fn; whatever it throws is reported to `errors` and swallowed. Returns whether fn finished
// without throwing.
template <class F>
bool guarded(F&& fn, Errors& errors = Errors::global(), std::string_view where = {}) {
    try {
        std::forward<F>(fn)();
        return true;
    } catch (...) {
        errors.report(std::current_exception(), where);
        return false;
    }
}

}  // namespace runtime
