/*
 * Turns a small XML document into connection settings and strips the query part from URLs.
 * parseServerClientConfig loads the text with pugixml and checks ip and port first, where a bad
 * value ends the parse with nullopt and a reason. The remaining elements are optional: a bad one
 * leaves the default in cfg as it was and adds a warning. Element text is trimmed before it is
 * checked.
 */
#include "net/ServerClientConfig.h"

#include <cctype>
#include <charconv>
#include <pugixml.hpp>

namespace net {

namespace {

// The cast to unsigned char is needed because std::isspace is undefined for negative char values,
// which bytes above 127 can be.
std::string trimmed(const char* s) {
    std::string_view v(s);
    while (!v.empty() && std::isspace(static_cast<unsigned char>(v.front()))) v.remove_prefix(1);
    while (!v.empty() && std::isspace(static_cast<unsigned char>(v.back()))) v.remove_suffix(1);
    return std::string(v);
}

// The whole string must be used up, so "80" gives 80 while "80a", "+80" and an empty string give
// nullopt.
std::optional<long long> parseInteger(const std::string& s) {
    long long v = 0;
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    if (r.ec != std::errc() || r.ptr != s.data() + s.size() || s.empty()) return std::nullopt;
    return v;
}

std::optional<bool> parseBool(const std::string& s) {
    if (s == "true" || s == "1") return true;
    if (s == "false" || s == "0") return false;
    return std::nullopt;
}

}  // namespace

// Without a match, find_first_of returns npos and substr keeps the whole text; "a/b?x=1#top" gives
// "a/b".
std::string stripUrlQuery(std::string_view url) {
    auto cut = url.find_first_of("?#");
    return std::string(url.substr(0, cut));
}

std::optional<ServerClientConfig> parseServerClientConfig(std::string_view xml, std::string* error,
                                                          std::vector<std::string>* warnings) {
    auto fail = [&](std::string why) -> std::optional<ServerClientConfig> {
        if (error) *error = std::move(why);
        return std::nullopt;
    };
    auto warn = [&](std::string why) {
        if (warnings) warnings->push_back(std::move(why));
    };

    pugi::xml_document doc;
    auto res = doc.load_buffer(xml.data(), xml.size());
    if (!res) return fail(std::string("malformed XML: ") + res.description());
    pugi::xml_node root = doc.child("ServerClientConfig");
    if (!root) return fail("root element ServerClientConfig is missing");

    ServerClientConfig cfg;
    pugi::xml_node ip = root.child("ip");
    if (!ip || trimmed(ip.text().get()).empty()) return fail("ip is missing");
    cfg.ip = trimmed(ip.text().get());

    auto port = parseInteger(trimmed(root.child("port").text().get()));
    // A missing port element yields empty text, which parseInteger refuses. The range check has to
    // come before the cast, since 65536 would wrap to 0 in 16 bits.
    if (!port || *port < 1 || *port > 65535) return fail("port is missing or not in 1..65535");
    cfg.port = static_cast<std::uint16_t>(*port);

    if (auto zone = root.child("zone")) {
        std::string z = trimmed(zone.text().get());
        if (z.empty())
            warn("zone is empty; using \"" + cfg.zone + "\"");
        else
            cfg.zone = z;
    }
    // An absent element is silent, and only a present but unreadable one warns. Matching is
    // case-sensitive, so "True" warns.
    auto readBool = [&](const char* name, bool& out) {
        auto node = root.child(name);
        if (!node) return;
        if (auto b = parseBool(trimmed(node.text().get())))
            out = *b;
        else
            warn(std::string(name) + " is not true or false; using the default");
    };
    readBool("debug", cfg.debug);
    readBool("useTunnel", cfg.useTunnel);
    if (auto node = root.child("httpPort")) {
        auto v = parseInteger(trimmed(node.text().get()));
        if (v && *v >= 1 && *v <= 65535)
            cfg.httpPort = static_cast<std::uint16_t>(*v);
        else
            warn("httpPort is not in 1..65535; using the default");
    }
    if (auto node = root.child("tunnelPollingRate")) {
        auto v = parseInteger(trimmed(node.text().get()));
        if (v && *v >= 1 && *v <= 60000)
            cfg.tunnelPollingRate = static_cast<std::int32_t>(*v);
        else
            warn("tunnelPollingRate is not in 1..60000 ms; using the default");
    }
    return cfg;
}

}  // namespace net
