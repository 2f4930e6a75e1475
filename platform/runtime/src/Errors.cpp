/*
 * Gathers errors that nobody handled, traces each one and passes it to the subscribed listeners.
 * Both report() forms build an ErrorReport and hand it to deliver(), which counts it, writes the
 * trace and then calls the listeners. Exceptions are turned into text by describe(), which
 * deliver() also uses when a listener itself throws.
 */
#include "runtime/Errors.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "runtime/Log.h"

namespace runtime {
namespace {

std::string demangle(const char* name) {
    int status = 0;
    // The demangler allocates its result with malloc, hence std::free as the deleter.
    std::unique_ptr<char, void (*)(void*)> out(abi::__cxa_demangle(name, nullptr, nullptr, &status),
                                               std::free);
    return status == 0 && out ? std::string(out.get()) : std::string(name);
}

}  // namespace

Errors& Errors::global() {
    static Errors errors;
    return errors;
}

Errors::Token Errors::subscribe(Listener listener) {
    // Tokens count up and are not handed out again, so a stale one cannot remove a later listener.
    Token token = nextToken_++;
    listeners_.emplace_back(token, std::move(listener));
    return token;
}

void Errors::unsubscribe(Token token) {
    std::erase_if(listeners_, [token](const auto& entry) { return entry.first == token; });
}

// kind may be null. The dynamic type leads the text: std::runtime_error("x") gives
// "std::runtime_error: x".
std::string Errors::describe(const std::exception_ptr& error, ErrorReport::Kind* kind) {
    if (kind) *kind = ErrorReport::Kind::Other;
    if (!error) return "no exception";
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        if (kind) *kind = ErrorReport::Kind::Exception;
        return demangle(typeid(e).name()) + ": " + e.what();
    } catch (...) {
        return "a value that is not a std::exception was thrown";
    }
}

void Errors::report(std::exception_ptr error, std::string_view where) {
    ErrorReport r;
    // Must run before error is moved from on the next line.
    r.message = describe(error, &r.kind);
    r.exception = std::move(error);
    r.where = std::string(where);
    deliver(r);
}

void Errors::report(std::string message, std::string_view where) {
    ErrorReport r;
    r.kind = ErrorReport::Kind::Message;
    r.message = std::move(message);
    r.where = std::string(where);
    deliver(r);
}

void Errors::deliver(const ErrorReport& report) {
    ++count_;
    trace("uncaught error" + (report.where.empty() ? std::string() : " in " + report.where) + ": " +
          report.message);
    // A listener that fails while reporting would report again, and again; its own error is only
    // traced.
    if (depth_ > 0) return;
    ++depth_;
    // A copy lets listeners subscribe or unsubscribe during delivery. New ones first hear the next
    // report, and the check against the live list skips those just removed.
    auto snapshot = listeners_;
    for (auto& [token, listener] : snapshot) {
        bool stillSubscribed = std::any_of(listeners_.begin(), listeners_.end(),
                                           [t = token](const auto& entry) { return entry.first == t; });
        if (!stillSubscribed) continue;
        try {
            listener(report);
        } catch (...) {
            trace("error listener failed: " + describe(std::current_exception()));
        }
    }
    --depth_;
}

}  // namespace runtime
