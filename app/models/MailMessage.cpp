/*
 * Fills a mailbox message from the server's object and words its sender and dates for display.
 * initFrom copies the plain fields, then parses the text under "data" as JSON; a payload that is
 * an object is kept, after its translation id and parameters have been pulled out. Timestamps
 * among the parameters pass through wholeSeconds and dateText, so the parameter list holds strings
 * ready for display. giftId later looks into the stored payload.
 */
#include "models/MailMessage.h"

#include <cmath>
#include <ctime>
#include <limits>
#include <optional>

#include "net/ServerObject.h"

namespace {

// The value as whole seconds, when it is a number that fits.
std::optional<std::int64_t> wholeSeconds(const nlohmann::json& value) {
    // The library counts unsigned values as integers too, so they are left to the range check
    // below: a parsed -5 returns here, a parsed 5 does not.
    if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<std::int64_t>();
    if (value.is_number_unsigned()) {
        const auto u = value.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
        return static_cast<std::int64_t>(u);
    }
    if (!value.is_number_float()) return std::nullopt;
    const double d = value.get<double>();
    // 2^63 itself is not an int64; both bounds are exact doubles.
    if (!std::isfinite(d) || d < -9223372036854775808.0 || d >= 9223372036854775808.0) return std::nullopt;
    // The cast drops the fraction toward zero: 12.9 gives 12 and -1.5 gives -1.
    return static_cast<std::int64_t>(d);
}

void readParams(const nlohmann::json& params, std::vector<std::string>& out) {
    if (!params.is_array()) return;
    for (const auto& p : params) {
        if (!p.is_object()) continue;
        const auto type = p.find("type");
        const auto value = p.find("value");
        if (type == p.end() || !type->is_string() || value == p.end()) continue;
        if (*type == "timestamp") {
            // A time that no date can show (out of range, not finite) counts as no time at all.
            if (auto seconds = wholeSeconds(*value)) {
                if (std::string date = MailMessage::dateText(*seconds); !date.empty()) out.push_back(date);
            }
        } else if (*type == "string" && value->is_string()) {
            out.push_back(value->get<std::string>());
        }
        // Any other element is skipped: the ones behind it move up a place.
    }
}

}  // namespace

void MailMessage::initFrom(const net::ServerObject& obj) {
    messageId = obj.getInt("messageId");
    type = obj.getInt("type");
    timeSent = std::chrono::system_clock::time_point(std::chrono::milliseconds(obj.getInt("timeSent")));
    if (const std::string* v = obj.tryGetUtfString("fbName")) fbName = *v;
    if (const std::string* v = obj.tryGetUtfString("fbId")) fbId = *v;
    senderId_ = obj.getInt("senderId");
    // Cleared before the early returns below, so a message filled again with an absent or broken
    // payload keeps no translation data of the former one.
    data.reset();
    translateId.clear();
    translateParams.clear();
    const std::string* text = obj.tryGetUtfString("data");
    if (!text) return;
    // With exceptions turned off, malformed text gives a discarded value instead of a throw.
    nlohmann::json parsed = nlohmann::json::parse(*text, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) return;
    if (auto id = parsed.find("translateId"); id != parsed.end() && id->is_string()) translateId = *id;
    if (auto params = parsed.find("translateParams"); params != parsed.end())
        readParams(*params, translateParams);
    // Moved last, because the iterators above point into this value.
    data = std::move(parsed);
}

std::string MailMessage::senderName() const {
    if (fbName) return *fbName;
    return "Guest" + std::to_string(senderId_);
}

std::optional<std::int32_t> MailMessage::giftId() const {
    if (!data) return std::nullopt;
    auto it = data->find("giftId");
    // A fractional number or a string such as "5" counts as no gift.
    if (it == data->end() || !it->is_number_integer()) return std::nullopt;
    return it->get<std::int32_t>();
}

std::string MailMessage::dateText(std::int64_t secondsSinceEpoch) {
    static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::time_t t = static_cast<std::time_t>(secondsSinceEpoch);
    std::tm local{};
    // Fails when the year does not fit the calendar fields; readParams drops a parameter whose
    // date is empty.
    if (!localtime_r(&t, &local)) return {};
    // tm_year counts from 1900 and is widened before the sum: 125 gives 2025, and a huge year
    // cannot overflow.
    return std::string(kDays[local.tm_wday % 7]) + " " + kMonths[local.tm_mon % 12] + " " +
           std::to_string(local.tm_mday) + " " + std::to_string(static_cast<long long>(local.tm_year) + 1900);
}
