/*
 * Takes a batch of analytics events as a JSON POST, checks it and stores it. handle() works
 * through the envelope first (app key, device, version), then turns each event into a record with
 * readEvent() and stamps the envelope's values on it. Storage is called once, after the last event
 * has passed, so one bad event refuses the whole batch and nothing of it is kept.
 */
#include "server/Analytics.h"

#include <algorithm>
#include <cctype>
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>

#include "server/HttpFront.h"

namespace server {

namespace {
using json = nlohmann::json;

// Lower-case hex only; a key with upper-case digits is refused.
bool appKeyShaped(const std::string& key) {
    return key.size() == 40 && std::all_of(key.begin(), key.end(), [](unsigned char c) {
               return std::isdigit(c) || (c >= 'a' && c <= 'f');
           });
}

// The limit is in bytes, not characters. is_string() must come first, because get_ref() throws on
// another type.
bool shortText(const json& v, std::size_t max, bool mayBeEmpty = false) {
    return v.is_string() && v.get_ref<const std::string&>().size() <= max &&
           (mayBeEmpty || !v.get_ref<const std::string&>().empty());
}

// A property value as the store keeps it: text, or a number or flag as its JSON text.
std::optional<json> propertyValue(const json& v) {
    // Null, arrays and nested objects are refused, which keeps a segmentation one level deep.
    if (v.is_string()) {
        if (v.get_ref<const std::string&>().size() > Analytics::kMaxValueBytes) return std::nullopt;
        return v;
    }
    if (v.is_number() || v.is_boolean()) return v;
    return std::nullopt;
}

// Empty means the event is malformed. Names, values and the number of properties are all bounded
// here.
std::optional<AnalyticsEvent> readEvent(const json& e) {
    if (!e.is_object()) return std::nullopt;
    auto key = e.find("key");
    if (key == e.end() || !shortText(*key, Analytics::kMaxNameBytes)) return std::nullopt;
    AnalyticsEvent out;
    out.event = key->get<std::string>();
    if (auto count = e.find("count"); count != e.end()) {
        // 2.0 is refused as well, since JSON numbers with a decimal point are parsed as floating
        // point. Without a count the record keeps its default.
        if (!count->is_number_integer()) return std::nullopt;
        auto n = count->get<std::int64_t>();
        if (n < 1 || n > 1'000'000) return std::nullopt;
        out.count = static_cast<int>(n);
    }
    json segmentation = json::object();
    if (auto seg = e.find("segmentation"); seg != e.end()) {
        if (!seg->is_object() || seg->size() > Analytics::kMaxProperties) return std::nullopt;
        for (auto it = seg->begin(); it != seg->end(); ++it) {
            if (it.key().empty() || it.key().size() > Analytics::kMaxNameBytes) return std::nullopt;
            auto v = propertyValue(it.value());
            if (!v) return std::nullopt;
            segmentation[it.key()] = *v;
        }
    }
    // Compact JSON text, "{}" when the event has no properties. The replace handler substitutes
    // invalid UTF-8, where the default one would throw.
    out.segmentation = segmentation.dump(-1, ' ', false, json::error_handler_t::replace);
    return out;
}
}  // namespace

std::pair<int, std::string> Analytics::handle(const HttpRequest& request) {
    if (request.method != "POST") return {405, ""};
    // With exceptions switched off, a parse error gives a discarded value, which the next line
    // tests.
    json body = json::parse(request.body, nullptr, false);
    if (body.is_discarded() || !body.is_object()) return {400, "not a JSON object\n"};
    auto key = body.find("app_key");
    if (key == body.end() || !key->is_string() || !appKeyShaped(key->get<std::string>()))
        return {400, "app_key missing or not 40 hex digits\n"};
    // A malformed key has already got 400; 403 is for a well-formed key that is not the configured
    // one. With no key configured, any key of the right shape passes.
    if (!appKey_.empty() && key->get<std::string>() != appKey_) return {403, ""};
    auto device = body.find("device_id");
    if (device == body.end() || !shortText(*device, kMaxNameBytes)) return {400, "device_id missing\n"};
    std::string version;
    if (auto v = body.find("app_version"); v != body.end()) {
        if (!shortText(*v, 32, true)) return {400, "app_version not a short text\n"};
        version = v->get<std::string>();
    }
    auto events = body.find("events");
    if (events == body.end() || !events->is_array() || events->empty() || events->size() > kMaxEventsPerBatch)
        return {400, "events missing, empty or too many\n"};
    std::vector<AnalyticsEvent> batch;
    batch.reserve(events->size());
    for (const auto& e : *events) {
        auto event = readEvent(e);
        if (!event) return {400, "an event is not {key, count, segmentation}\n"};
        event->appKey = key->get<std::string>();
        event->deviceId = device->get<std::string>();
        event->appVersion = version;
        batch.push_back(std::move(*event));
    }
    try {
        // The whole batch is stored with one server time; the events bring none of their own.
        storage_.addAnalyticsEvents(clock_(), batch);
    } catch (const StorageError& e) {
        std::cerr << "king-server: could not store analytics events: " << e.what() << "\n";
        // A storage failure answers 503, which sets it apart from the 400 of a batch that is
        // itself at fault.
        return {503, ""};
    }
    return {200, ""};
}

}  // namespace server
