// Writes the seed corpus of every fuzz target: valid inputs of each kind, so that a short run
// starts from whole messages and files instead of searching for them byte by byte.
//   make_corpus <folder>        writes <folder>/<target>/<seed> (tests/fuzz/corpus in the repo)
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "../unit/app/protocol/Fixtures.h"
#include "../unit/king/KingTable.h"
#include "net/Codec.h"
#include "net/Types.h"
#include "runtime/LocalStore.h"

namespace fs = std::filesystem;
using net::Message;
using net::MessageKind;
using net::ServerArray;
using net::ServerObject;

namespace {

// Builds sample inputs in memory and stores each as one file under the folder of the target that
// reads it. The binary seeds come from the project's own encoders, so they follow the wire format
// when it changes, while the text seeds are literals kept by hand. The codec and game seeds share
// the same table snapshots. This path is the one piece of shared state: main sets it once, before
// the first seed function runs, and the write functions put it in front of each file name.
fs::path root;

// Makes the target's folder on first use and truncates a file of the same name, so a rerun
// replaces seeds in place. A seed that has been renamed or dropped here stays on disk until
// someone deletes it. Binary mode keeps line ends and zero bytes as given.
void write(const std::string& target, const std::string& name, const std::vector<std::uint8_t>& bytes) {
    fs::create_directories(root / target);
    std::ofstream(root / target / name, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Copies by the string's length, not up to a terminator, so embedded zero bytes survive. The
// typed_json seed, which starts with one, depends on that.
void write(const std::string& target, const std::string& name, const std::string& text) {
    write(target, name, std::vector<std::uint8_t>(text.begin(), text.end()));
}

// Mixes an int, a long and a string, so users, buddies and rooms all carry three value types in
// their nested variables.
ServerObject variables() {
    return ServerObject().putInt("level", 4).putLong("since", 1735000000LL).putUtfString("avatar", "a.png");
}

// The login reply passes seat -1, with no room involved; the room's players take seats 0 to 3. For
// example, user(7, -1) is named "oyuncu_7".
net::ServerUser user(std::int32_t id, std::int32_t seat) {
    return net::ServerUser{id, "oyuncu_" + std::to_string(id), seat, variables()};
}

// One message of every kind, shaped as docs/protocol.md describes it.
std::vector<Message> everyKind() {
    // The name is not plain ASCII: four letters take five bytes in UTF-8, so byte length and
    // letter count differ in the seed.
    const net::ServerBuddy buddy{"Ayşe", true, variables()};
    net::GameRoom room{12,         "King_3", "tier3", 4, {user(7, 0), user(8, 1), user(9, 2), user(10, 3)},
                       variables()};
    // One buddy with variables and one without, so the array holds both a filled and an empty
    // nested object.
    ServerArray buddies;
    buddies.addObject(net::toObject(buddy)).addObject(net::toObject(net::ServerBuddy{"Ali", false, {}}));
    ServerObject loginParams;
    loginParams.putUtfString("deviceId", "0123456789abcdef").putUtfString("clientVer", "0.1.0");
    // Each entry gives kind, command, optional room id and params. codecSeeds names files by kind
    // and command alone, so a second entry with the same pair would overwrite the first one's
    // seed.
    return {
        {MessageKind::Login, "King", std::nullopt,
         ServerObject()
             .putUtfString("userName", "")
             .putUtfString("password", "")
             .putObject("params", loginParams)},
        {MessageKind::LoginOk, "King", std::nullopt,
         ServerObject()
             .putObject("user", net::toObject(user(7, -1)))
             .putObject("data", apptest::fullLoginReply())},
        {MessageKind::LoginError, "King", std::nullopt,
         ServerObject().putUtfString("message", "T_OldClient").putInt("code", 3)},
        {MessageKind::Logout, "", std::nullopt, {}},
        {MessageKind::LogoutOk, "King", std::nullopt, {}},
        {MessageKind::ZoneRequest, "GET_GIFT_REQ", std::nullopt, ServerObject().putInt("tier", 3)},
        {MessageKind::RoomRequest, "PLAY_CARD", 12, ServerObject().putInt("cardId", 104)},
        {MessageKind::Response, "LOAD_TOURNAMENT_INFO", std::nullopt,
         ServerObject().putInt("state", 1).putLong("endsIn", 86400).putIntArray("prizes", {5000, 2500, -1})},
        {MessageKind::PublicMessage, "", 12,
         ServerObject()
             .putUtfString("message", "iyi oyunlar 🂡")
             .putObject("params", ServerObject().putUtfString("sender", "Ali"))},
        {MessageKind::RoomJoined, "", 12, ServerObject().putObject("room", net::toObject(room))},
        {MessageKind::LeaveRoom, "", 12, {}},
        {MessageKind::AdminMessage, "", std::nullopt, ServerObject().putUtfString("message", "Bakım 5 dk")},
        {MessageKind::BuddyListInit, "", std::nullopt, ServerObject().putArray("buddies", buddies)},
        {MessageKind::BuddyAdded, "", std::nullopt, ServerObject().putObject("buddy", net::toObject(buddy))},
        {MessageKind::BuddyOnlineState, "", std::nullopt,
         ServerObject().putObject("buddy", net::toObject(buddy)).putBool("isItMe", false)},
        {MessageKind::Ping, "", std::nullopt, {}},
        {MessageKind::Pong, "", std::nullopt, {}},
        {MessageKind::RoomLeft, "", 12, {}},
    };
}

// A dealt hand, then the first card played and the trick taken.
std::vector<ServerObject> snapshots() {
    // Four cards a seat are enough for one whole trick and keep the snapshots small. Each seat
    // holds a club, so all can follow the 2C that seat 0 leads.
    kingtest::Table t;
    t.hand(0, "2C 9C AH QS");
    t.hand(1, "5C KD 3S JH");
    t.hand(2, "7C 3H KH 8D");
    t.hand(3, "JC 4S TD 2H");
    t.playAllowed = true;
    std::vector<ServerObject> out{t.snapshot()};
    t.move(t.idOf("2C"), t.playId);
    out.push_back(t.snapshot());
    // No snapshot is taken with four cards on the table. The next one therefore differs from the
    // last by a whole trick: the reader sees the play zone go from one card to none.
    for (const char* c : {"5C", "7C", "JC"}) t.move(t.idOf(c), t.playId);
    // Seat 3 takes the trick because its JC is the highest of the four clubs.
    for (const char* c : {"2C", "5C", "7C", "JC"}) t.move(t.idOf(c), t.seats[3].trickId);
    // Set by hand to agree with the four cards just moved to that seat.
    t.seats[3].tricksMade = 1;
    out.push_back(t.snapshot());
    // The last snapshot differs from the one before in its state alone.
    t.state = "GAME_COMPLETE";
    out.push_back(t.snapshot());
    return out;
}

void codecSeeds() {
    // Gathers the same frames back to back for the stream seed, with no step byte until the end.
    std::vector<std::uint8_t> all;
    for (const auto& m : everyKind()) {
        // The target computes its piece size as 1 + byte % 64, so 0 feeds the decoder one byte at
        // a time. The bytes after it also go to decodeFrame in one piece.
        std::vector<std::uint8_t> seed{0};  // step byte: whole-frame pieces go through the decoder
        // Encoding adds to the end of the vector, which is what keeps the step byte in front here
        // and lets the stream grow on the next line.
        net::encodeFrame(m, seed);
        net::encodeFrame(m, all);
        write("fuzz_codec", std::string(net::kindName(m.kind)) + (m.command.empty() ? "" : "_" + m.command),
              seed);
    }
    int n = 0;
    for (const auto& s : snapshots()) {
        // Gives pieces of 1 + 7 % 64 = 8 bytes, so these larger frames arrive in many parts.
        std::vector<std::uint8_t> seed{7};
        net::encodeFrame(Message{MessageKind::Response, "MODEL_UPDATED", 12, s}, seed);
        write("fuzz_codec", "response_MODEL_UPDATED_" + std::to_string(++n), seed);
        net::encodeFrame(Message{MessageKind::Response, "MODEL_UPDATED", 12, s}, all);
    }
    all.insert(all.begin(), 13);  // a stream of every kind, cut into 14-byte pieces
    write("fuzz_codec", "stream_every_kind", all);
    // The target drops the first byte before it reads the rest as JSON, so the text needs a
    // filler. It is built as string(1, '\0') because a "\0" literal would convert to an empty
    // string.
    write("fuzz_codec", "typed_json",
          std::string(1, '\0') +
              R"({"tier": {"int": 3}, "secs": {"long": 86400}, "ok": true, "name": "Ali",)"
              R"( "cards": {"intArray": [1, 2]}, "items": [{"utf": "a"}, 1], "rate": 0.5})");
}

// The buffer is never cleared, so each file holds the game up to that point: game_1 has the
// opening snapshot alone, game_4 all four. There is no step byte, as this target feeds its whole
// input at once.
void kingSeeds() {
    std::vector<std::uint8_t> game;
    const auto s = snapshots();
    for (std::size_t i = 0; i < s.size(); ++i) {
        // The target tells the opening snapshot by its position, not by its command; the names
        // only mirror what the room sends.
        net::encodeFrame(Message{MessageKind::Response, i == 0 ? "INIT_GAME" : "MODEL_UPDATED", 12, s[i]},
                         game);
        write("fuzz_king_snapshot", "game_" + std::to_string(i + 1) + "_snapshots", game);
    }
}

void loginSeeds() {
    std::vector<std::uint8_t> full;
    // A bare object without a frame around it, because the target calls decodeObject on the raw
    // input.
    net::encodeObject(apptest::fullLoginReply(), full);
    write("fuzz_login_reply", "full_reply", full);
    ServerObject returning = apptest::fullLoginReply();
    // Covers a reply whose level is zero and which lacks a key the full one has.
    returning.putInt("level", 0).remove("fbFriends");
    std::vector<std::uint8_t> bytes;
    net::encodeObject(returning, bytes);
    write("fuzz_login_reply", "level_zero_no_friends", bytes);
}

// The length header is computed from the body, 40 bytes here, so editing the text cannot leave a
// request that ends early or has bytes left over.
void httpSeeds() {
    const std::string body = "TypeError: something broke\n  at KingView";
    write("fuzz_http_request", "post_error_report",
          "POST /errors/errorLogger.php HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: text/plain\r\n"
          "Content-Length: " +
              std::to_string(body.size()) + "\r\n\r\n" + body);
    // No body: the blank line ends the request.
    write("fuzz_http_request", "get_with_query",
          "GET /status?v=2 HTTP/1.1\r\nHost: x\r\nAccept: */*\r\n\r\n");
    // The chunk size 4 is the length of "boom", in hexadecimal as HTTP requires; the zero chunk
    // and blank line close the body. Change text and size together.
    write(
        "fuzz_http_request", "chunked_post",
        "POST /errors/errorLogger.php HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n4\r\nboom\r\n0\r\n\r\n");
}

// The raw strings open directly with their first character, since an XML declaration may only
// stand at the very start of a file.
void textSeeds() {
    // Prizes and weights match in number: 8 and 8 for scratch, 10 and 10 for slot, and 2 rewards
    // with 2 weights for wheel. Keep them in step when editing.
    write("fuzz_server_settings", "full",
          R"({"listenAddress": "127.0.0.1", "port": 9933, "httpPort": 8080, "httpEnabled": true,
  "databasePath": "king.db", "zone": "King", "minClientVersion": "0.1.0", "startMoney": 5000,
  "miniGamePrice": 100, "giftAmount": 250, "giftIntervalSeconds": 14400, "miniGameCooldownSeconds": 86400,
  "countdownGraceSeconds": 3, "levelThresholds": [0, 100, 300, 600], "levelUpRewardPerLevel": 50,
  "matchExperienceWinner": 40, "matchExperiencePlayer": 10, "fbLinkReward": 1000,
  "tiers": [{"entryFee": 100, "prize": 350, "onlineMin": 10, "onlineMax": 40},
            {"entryFee": 1000, "prize": 3500, "onlineMin": 5, "onlineMax": 20}],
  "testIdentities": [{"token": "t0k3n", "id": "100000000000001", "name": "Ali", "avatar": "a.png"}],
  "campaigns": [{"packId": 2, "bonusCoinsPercent": 20}], "giftPrices": [{"id": 1, "price": 50}],
  "scratch": {"prizes": [1, 2, 3, 4, 5, 6, 7, 8], "weights": [1, 1, 1, 1, 1, 1, 1, 1], "winChance": 0.3},
  "slot": {"prizes": [1, 2, 3, 4, 5, 6, 7, 8, 9, 10], "weights": [1, 1, 1, 1, 1, 1, 1, 1, 1, 1], "winChance": 0.2},
  "wheel": {"rewards": [100, 200], "weights": [3, 1],
            "sectors": [0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1]},
  "tournament": {"tier": 11, "fee": 500, "prizePool": 10000, "cycleStart": 0, "upcomingSeconds": 600,
                 "runningSeconds": 3600, "resultsSeconds": 600},
  "tickSeconds": 0.1, "roomTimeScale": 1.0, "maxFrameBytes": 1048576}
)");
    write("fuzz_server_settings", "empty_object", "{}");
    write("fuzz_server_client_config", "server-config.xml",
          R"(<?xml version="1.0" encoding="utf-8"?>
<ServerClientConfig>
  <ip>127.0.0.1</ip>
  <port>9933</port>
  <zone>King</zone>
  <debug>false</debug>
  <httpPort>8080</httpPort>
  <useTunnel>true</useTunnel>
  <tunnelPollingRate>500</tunnelPollingRate>
</ServerClientConfig>
)");
    // Besides placeholders, this holds a text that is a single space, written as a character
    // reference, and an escaped ampersand.
    write("fuzz_translations", "en.xml",
          R"(<?xml version="1.0" encoding="utf-8"?>
<translations>
  <t id="ContractName_1">No Tricks</t>
  <t id="T_Welcome">Welcome {0}, you have {1} coins</t>
  <t id="T_Space">&#32;</t>
  <t id="T_Amp">Tom &amp; Jerry</t>
</translations>
)");
    // Written with byte escapes, which a raw string would not interpret: four letters of two UTF-8
    // bytes each. The space after the last escape also ends it.
    write("fuzz_translations", "ar.xml",
          "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<translations>\n  <t "
          "id=\"T_Buy\">\xd8\xb4\xd8\xb1\xd8\xa7\xd8\xa1 "
          "{0}</t>\n</translations>\n");
    // One plain, one trimmed and one rotated region. The trimmed one has a frame 2 pixels larger
    // on each side: 64 + 4 = 68 and 96 + 4 = 100. All fit the 256-pixel page the target checks
    // against, the furthest edge being 128 + 96 = 224.
    write("fuzz_atlas", "cards.xml",
          R"(<?xml version="1.0" encoding="utf-8"?>
<TextureAtlas imagePath="cards.png">
  <SubTexture name="card_AS" x="0" y="0" width="64" height="96"/>
  <SubTexture name="card_KH" x="64" y="0" width="64" height="96" frameX="-2" frameY="-2" frameWidth="68" frameHeight="100"/>
  <SubTexture name="card_back" x="128" y="0" width="96" height="64" rotated="true"/>
</TextureAtlas>
)");
    write("fuzz_font_mapping", "fonts.xml",
          R"(<fonts>
  <font family="MyriadBold" file="MyriadBold.ttf" weight="bold"/>
  <font family="MyriadCond" file="MyriadCond.ttf"/>
</fonts>
)");
    // The text form, with a comment line, a weight after the colon and two paths for one family.
    write("fuzz_font_mapping", "fonts.txt",
          "# family  files\nMyriadBold:bold  /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf\n"
          "MyriadCond  /nonexistent.ttf /usr/share/fonts/truetype/dejavu/DejaVuSansCondensed.ttf\n");
    write("fuzz_device_profile", "android.json",
          R"({"preset": "android", "manufacturer": "Android Linux", "billing": {"googlePlay": true},
  "facebook": {"extension": true, "supported": true}, "notifications": {"extension": true, "permitted": false},
  "push": {"supported": true, "enabled": true}, "videoAds": {"available": true, "throwOnActivate": false},
  "analytics": {"mobile": true, "web": false}, "options": {"billing.outcome": "cancel"}}
)");
    write("fuzz_device_profile", "ios.json", R"({"platform": "ios", "billing": {"appStore": true}})");
}

void localStoreSeed() {
    const fs::path folder = fs::temp_directory_path() / "king-fuzz-corpus-store";
    // Leftovers of an interrupted run would otherwise be loaded by the store and end up in the
    // seed.
    fs::remove_all(folder);
    {
        // The real store writes the file, so the seed has the format its reader expects.
        runtime::LocalStore store("fuzz.store", folder);
        store.set("deviceId", "0123456789abcdef0123456789abcdef");
        store.set("King_sound", "true");
        store.set("King_lastTier", "3");
        // Non-ASCII letters, quotes, a backslash and a newline exercise the escaping in the stored
        // text.
        store.set("King_name", "Şahin \"ş\" \\ \n");
        // Must come before the file is read back, so that the values set above are on disk.
        store.flush();
        std::ifstream in(store.filePath(), std::ios::binary);
        write("fuzz_local_store", "store.json",
              std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    }
    // Stands outside the block so that the input stream is closed before its file is deleted.
    fs::remove_all(folder);
}

}  // namespace

int main(int argc, char** argv) {
    // Exactly one argument is accepted; otherwise it exits with 2 before touching the disk.
    if (argc != 2) {
        std::cerr << "usage: make_corpus <folder>\n";
        return 2;
    }
    // Has to precede the seed functions: with an empty root they would write into the current
    // folder. Their own order is free, as none reads what another wrote.
    root = argv[1];
    codecSeeds();
    kingSeeds();
    loginSeeds();
    httpSeeds();
    textSeeds();
    localStoreSeed();
    return 0;
}
