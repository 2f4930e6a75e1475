/*
 * Serves a small social-graph HTTP API from the identities and friendships in the settings:
 * profiles, friend lists, invitable people, generated profile pictures, and posts that go to
 * storage. attach routes the prefix to handle, which answers pictures first because they need no
 * token, then turns the access_token into an identity and treats "/me" as that person. A POST is
 * checked for path, size and JSON shape before storage keeps it. The helpers above squarePng let
 * it build a whole PNG in memory without an image or compression library.
 */
#include "server/Graph.h"

#include <algorithm>
#include <array>
#include <iostream>
#include <nlohmann/json.hpp>

namespace server {

using json = nlohmann::json;

namespace {

HttpAnswer jsonAnswer(int status, const json& body) {
    return {status, body.dump(), "application/json"};
}

HttpAnswer error(int status, const std::string& message, const std::string& type) {
    return jsonAnswer(status, {{"error", {{"message", message}, {"type", type}}}});
}

// Gives -1 for anything but a hex digit, which queryValue uses to leave a malformed escape as it
// stands.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The value of `key` in an application/x-www-form-urlencoded query, or "".
std::string queryValue(const std::string& query, const std::string& key) {
    std::size_t pos = 0;
    // The bound is inclusive, so an empty query takes one pass that matches nothing; after the
    // last pair pos is size + 1 and the loop ends.
    while (pos <= query.size()) {
        auto end = query.find('&', pos);
        if (end == std::string::npos) end = query.size();
        std::string pair = query.substr(pos, end - pos);
        auto eq = pair.find('=');
        // The first pair with this key wins. The key is compared before any decoding, so an
        // escaped spelling of it does not match.
        if (eq != std::string::npos && pair.compare(0, eq, key) == 0) {
            std::string out;
            for (std::size_t i = eq + 1; i < pair.size(); ++i) {
                int hi = 0, lo = 0;
                // Both digits must lie inside the pair: "%41" becomes 4 * 16 + 1 = 65, 'A', while
                // "%4" or "%zz" keeps its percent sign as plain text.
                if (pair[i] == '%' && i + 2 < pair.size() && (hi = hexValue(pair[i + 1])) >= 0 &&
                    (lo = hexValue(pair[i + 2])) >= 0) {
                    out += static_cast<char>(hi * 16 + lo);
                    i += 2;
                } else {
                    out += pair[i] == '+' ? ' ' : pair[i];
                }
            }
            return out;
        }
        pos = end + 1;
    }
    return {};
}

bool allDigits(const std::string& s) {
    return !s.empty() && s.size() <= 20 &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::uint32_t crc32(const std::string& data, std::size_t from = 0) {
    // Built once, on the first call. Each entry holds the result of eight bit steps, so the loop
    // below needs one lookup per byte.
    static const auto table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = from; i < data.size(); ++i)
        c = table[(c ^ static_cast<unsigned char>(data[i])) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

void putBE32(std::string& out, std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out += static_cast<char>((v >> s) & 0xFF);
}

// The length counts the data alone, but the checksum covers the four type letters as well; PNG
// readers expect exactly that split.
void chunk(std::string& png, const char* type, const std::string& data) {
    putBE32(png, static_cast<std::uint32_t>(data.size()));
    std::string body = std::string(type, 4) + data;
    png += body;
    putBE32(png, crc32(body));
}

}  // namespace

std::string squarePng(int size, std::uint32_t rgb) {
    // The clamp keeps a width of 0 from giving an empty image and bounds the memory one request
    // can take.
    size = std::clamp(size, 1, Graph::kMaxPictureSize);
    const int frame = std::max(1, size / 16);
    std::string raw;
    raw.reserve(static_cast<std::size_t>(size) * (size * 3 + 1));
    for (int y = 0; y < size; ++y) {
        raw += '\0';  // no filter
        for (int x = 0; x < size; ++x) {
            const bool edge = x < frame || y < frame || x >= size - frame || y >= size - frame;
            for (int s = 16; s >= 0; s -= 8) {
                int c = static_cast<int>((rgb >> s) & 0xFF);
                // Frame pixels lie halfway to white: a channel of 32 becomes (32 + 255) / 2 = 143.
                raw += static_cast<char>(edge ? (c + 255) / 2 : c);
            }
        }
    }
    // zlib stream of stored (uncompressed) deflate blocks: the pictures are small.
    std::string z = "\x78\x01";
    for (std::size_t pos = 0; pos < raw.size() || pos == 0;) {
        // A stored block has a 16-bit length, so longer data is split and only the final block
        // carries the last flag. At size 100, raw is 100 * 301 = 30100 bytes and fits in one.
        const std::size_t n = std::min<std::size_t>(65535, raw.size() - pos);
        const bool last = pos + n >= raw.size();
        z += static_cast<char>(last ? 1 : 0);
        // The length goes low byte first, followed by its complement, which an inflater compares
        // with it.
        z += static_cast<char>(n & 0xFF);
        z += static_cast<char>(n >> 8);
        z += static_cast<char>(~n & 0xFF);
        z += static_cast<char>((~n >> 8) & 0xFF);
        z.append(raw, pos, n);
        pos += n;
        if (last) break;
    }
    // Adler-32 of the uncompressed bytes closes the zlib stream, high byte first, unlike the block
    // lengths.
    std::uint32_t a = 1, b = 0;
    for (unsigned char c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    putBE32(z, (b << 16) | a);

    std::string png = "\x89PNG\r\n\x1a\n";
    std::string ihdr;
    putBE32(ihdr, static_cast<std::uint32_t>(size));
    putBE32(ihdr, static_cast<std::uint32_t>(size));
    // The explicit count keeps the zero bytes, at which a plain C string would end.
    ihdr += std::string("\x08\x02\x00\x00\x00", 5);  // 8-bit RGB
    chunk(png, "IHDR", ihdr);
    chunk(png, "IDAT", z);
    chunk(png, "IEND", "");
    return png;
}

Graph::Graph(const Settings& settings, Storage& storage, Clock clock)
    : settings_(settings), storage_(storage), clock_(std::move(clock)) {}

// The route captures this, so the Graph must outlive the front's use of it.
void Graph::attach(HttpFront& front) {
    front.routeAnswer(kPrefix, [this](const HttpRequest& r) { return handle(r); });
}

// The pointer leads into settings_.testIdentities and holds only while that list is unchanged.
const TestIdentity* Graph::identityOf(const HttpRequest& request) const {
    const std::string token = queryValue(request.query, "access_token");
    if (token.empty()) return nullptr;
    for (const auto& t : settings_.testIdentities)
        if (t.token == token) return &t;
    return nullptr;
}

// A friendship is listed once and counts in both directions.
bool Graph::friends(const std::string& a, const std::string& b) const {
    for (const auto& [x, y] : settings_.testFriendships)
        if ((x == a && y == b) || (x == b && y == a)) return true;
    return false;
}

// With no configured base, the address is built from the Host the client itself used, so the
// client can reach it again.
std::string Graph::pictureUrl(const HttpRequest& request, const std::string& id) const {
    std::string base = settings_.graphBaseUrl;
    if (base.empty())
        base = "http://" + (request.host.empty() ? std::string("127.0.0.1") : request.host) + "/graph";
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base + "/" + id + "/picture?width=100&height=100";
}

HttpAnswer Graph::handle(const HttpRequest& request) {
    const std::string path = request.path.substr(std::string(kPrefix).size() - 1);  // keeps the '/'

    // Profile pictures are public, as on the real network: the app's image loader asks for them
    // by address alone.
    if (path.size() > 9 && path.compare(path.size() - 8, 8, "/picture") == 0) {
        // The leading slash and "/picture" take 9 characters: "/100001/picture" has 15, which
        // leaves 6 for the id.
        const std::string id = path.substr(1, path.size() - 9);
        if (request.method != "GET") return error(405, "Pictures are read only.", "GraphMethodException");
        const TestIdentity* who = nullptr;
        for (const auto& t : settings_.testIdentities)
            if (t.id == id) who = &t;
        if (!allDigits(id) || !who) return error(404, "Unknown user.", "GraphMethodException");
        int size = 100;
        // Four digits at most keep stoi in range, and squarePng clamps the result. A missing or
        // unreadable width leaves 100; the pictures are square, so height is not read.
        if (auto w = queryValue(request.query, "width"); allDigits(w) && w.size() <= 4) size = std::stoi(w);
        // Neighbouring ids (100001, 100002) get clearly different colours, so two players'
        // pictures side by side tell apart: the hash is mixed after the last digit.
        std::uint32_t rgb = 2166136261u;
        for (char c : id) rgb = (rgb ^ static_cast<unsigned char>(c)) * 16777619u;
        rgb ^= rgb >> 15;
        rgb *= 0x2C1B3C6Du;
        rgb ^= rgb >> 12;
        // The mask leaves 0 to 127 per channel and the addition makes that 32 to 159, so no
        // channel carries into the next and the lighter frame stays visible.
        return {200, squarePng(size, (rgb & 0x7F7F7F) + 0x202020), "image/png"};
    }

    const TestIdentity* me = identityOf(request);
    if (!me) return error(401, "Invalid OAuth access token.", "OAuthException");

    auto person = [&](const TestIdentity& t, const std::string& id) {
        return json{
            {"id", id}, {"name", t.name}, {"picture", {{"data", {{"url", pictureUrl(request, t.id)}}}}}};
    };
    if (request.method == "GET") {
        if (path == "/me") return jsonAnswer(200, person(*me, me->id));
        if (path == "/me/friends" || path == "/me/invitable_friends") {
            const bool invitable = path == "/me/invitable_friends";
            json data = json::array();
            for (const auto& t : settings_.testIdentities) {
                // One test serves both lists: with invitable false it skips people who are not
                // friends, with invitable true it skips those who are.
                if (t.id == me->id || friends(me->id, t.id) == invitable) continue;
                // Invitable people are named by an invite token, never by their id.
                data.push_back(person(t, invitable ? "invite-" + t.id : t.id));
            }
            return jsonAnswer(200, {{"data", data}, {"summary", {{"total_count", data.size()}}}});
        }
        return error(404, "Unknown path.", "GraphMethodException");
    }
    if (request.method != "POST") return error(405, "Unsupported method.", "GraphMethodException");

    std::string kind;
    if (path == "/me/invites")
        kind = "invite";
    else if (path == "/me/apprequests")
        kind = "request";
    else if (path == "/me/feed")
        kind = "share";
    else
        return error(404, "Unknown path.", "GraphMethodException");
    if (request.body.size() > kMaxPostBytes)
        return error(413, "The post is too large.", "GraphMethodException");
    // With exceptions turned off, unreadable JSON gives a discarded value, which the is_object
    // test refuses too.
    json body = json::parse(request.body, nullptr, false);
    if (!body.is_object()) return error(400, "The post is not a JSON object.", "GraphMethodException");
    try {
        storage_.addGraphPost(clock_(), me->id, kind, body.dump(), settings_.graphPostsKept);
    } catch (const StorageError& e) {
        std::cerr << "king-server: could not store a social-network " << kind << ": " << e.what() << "\n";
        return error(500, "The post could not be stored.", "GraphMethodException");
    }
    // Runs after the store, so a share that failed to store is never counted.
    if (kind == "share" && onShareStored) {
        try {
            onShareStored(me->id);
        } catch (const StorageError& e) {
            // The post is stored; only its deed waits for another share.
            std::cerr << "king-server: could not count a share for its deed: " << e.what() << "\n";
        }
    }
    return jsonAnswer(200, {{"success", true}});
}

}  // namespace server
