// The names of every game-server command; each constant's value is its name.
#pragma once

#include <array>
#include <string_view>

// Holds each command name twice: as a C string constant for use by name, and as an entry of ALL
// for going through the whole set. Both follow the same order, and nothing but this struct keeps
// them in step. The strings are what the two sides of the connection must agree on, so renaming a
// value changes the protocol while renaming a constant does not.
struct C_CommType {
    static constexpr const char* GET_GIFT_REQ = "GET_GIFT_REQ";
    static constexpr const char* START_GAME_REQ = "START_GAME_REQ";
    static constexpr const char* START_GAME_RESP = "START_GAME_RESP";
    // Windows headers can define ERROR as a macro, which would break this declaration if they came
    // first; there the macro has to be undefined or left out.
    static constexpr const char* ERROR = "ERROR";
    // Request and answer names follow no single pattern: this pair is FB_LOGIN and
    // FB_LOGIN_RESPONSE, while others end in _REQ and _RESP. An answer's name therefore cannot be
    // built from its request's.
    static constexpr const char* FB_LOGIN = "FB_LOGIN";
    static constexpr const char* FB_LOGIN_RESPONSE = "FB_LOGIN_RESPONSE";
    static constexpr const char* SCRATCH_GAME_REQ = "SCRATCH_GAME_REQ";
    static constexpr const char* SCRATCH_GAME_RESP = "SCRATCH_GAME_RESP";
    static constexpr const char* SLOT_GAME_REQ = "SLOT_GAME_REQ";
    static constexpr const char* SLOT_GAME_RESP = "SLOT_GAME_RESP";
    static constexpr const char* WHEEL_GAME_REQ = "WHEEL_GAME_REQ";
    static constexpr const char* WHEEL_GAME_RESP = "WHEEL_GAME_RESP";
    static constexpr const char* BOT_GAME_START_REQ = "BOT_GAME_START_REQ";
    static constexpr const char* BOT_GAME_END_REQ = "BOT_GAME_END_REQ";
    // The field names and action values of this command are in C_Challenge.
    static constexpr const char* START_CHALLENGE_GAME = "START_CHALLENGE_GAME";
    static constexpr const char* PLAYER_READY_FOR_GAME = "PLAYER_READY_FOR_GAME";
    static constexpr const char* INIT_GAME = "INIT_GAME";
    static constexpr const char* MODEL_UPDATED = "MODEL_UPDATED";
    // Also the beginning of PLAY_CARD_ERROR, so names have to be compared whole; a prefix test
    // would take the error for a played card.
    static constexpr const char* PLAY_CARD = "PLAY_CARD";
    static constexpr const char* TRICK_COMPLETE = "TRICK_COMPLETE";
    static constexpr const char* MAKE_BID = "MAKE_BID";
    static constexpr const char* SELECT_TRUMP = "SELECT_TRUMP";
    static constexpr const char* PLAY_CARD_ERROR = "PLAY_CARD_ERROR";
    // Purchases have one command for each of three platforms, so the sender must pick the one that
    // fits where it runs.
    static constexpr const char* VALIDATE_IOS_PURCHASE = "VALIDATE_IOS_PURCHASE";
    static constexpr const char* VALIDATE_ANDROID_PURCHASE = "VALIDATE_ANDROID_PURCHASE";
    static constexpr const char* VALIDATE_FB_PURCHASE = "VALIDATE_FB_PURCHASE";
    static constexpr const char* LOAD_TOURNAMENT_INFO = "LOAD_TOURNAMENT_INFO";
    // The app event raised by the tournament window is AppEvent::SIGN_UP_TOURNAMENT_REQ; this
    // command has no such ending, so the two names are not interchangeable.
    static constexpr const char* SIGN_UP_TOURNAMENT = "SIGN_UP_TOURNAMENT";
    static constexpr const char* CLAIM_TOURNAMENT_REWARD = "CLAIM_TOURNAMENT_REWARD";
    static constexpr const char* DEED_NOTIF = "DEED_NOTIF";
    static constexpr const char* LOAD_DEEDS = "LOAD_DEEDS";
    static constexpr const char* DEED_PROGRESS = "DEED_PROGRESS";
    static constexpr const char* GET_DEED_REWARD = "GET_DEED_REWARD";
    // Rematches are named per game, here and in OKEY_REMATCH, KING_REMATCH and BATAK_REMATCH;
    // there is no common rematch command.
    static constexpr const char* BACKGAMMON_REMATCH = "BACKGAMMON_REMATCH";
    static constexpr const char* GET_AD_REWARD = "GET_AD_REWARD";
    static constexpr const char* LOAD_RANKS = "LOAD_RANKS";
    static constexpr const char* LOAD_PLAYER_PROFILE = "LOAD_PLAYER_PROFILE";
    static constexpr const char* LEVEL_UP = "LEVEL_UP";
    static constexpr const char* OKEY_ACTION = "OKEY_ACTION";
    // A different command from PLAY_CARD_ERROR; a handler for one does not receive the other.
    static constexpr const char* PLAY_ERROR = "PLAY_ERROR";
    static constexpr const char* OKEY_REMATCH = "OKEY_REMATCH";
    static constexpr const char* SELECT_CONTRACT = "SELECT_CONTRACT";
    static constexpr const char* KING_REMATCH = "KING_REMATCH";
    static constexpr const char* BATAK_REMATCH = "BATAK_REMATCH";
    static constexpr const char* QUICK_PLAY_REQ = "QUICK_PLAY_REQ";
    static constexpr const char* SEND_GIFT = "SEND_GIFT";
    static constexpr const char* PLAY_FOR_PAIRS = "PLAY_FOR_PAIRS";
    static constexpr const char* LOAD_MAIL = "LOAD_MAIL";
    static constexpr const char* FRIEND_INVITE_RESPONSE = "FRIEND_INVITE_RESPONSE";
    static constexpr const char* FRIEND_INIT = "FRIEND_INIT";
    static constexpr const char* SEND_FRIEND_INVITE = "SEND_FRIEND_INVITE";
    static constexpr const char* DELETE_MESSAGE = "DELETE_MESSAGE";
    static constexpr const char* MAIL_NOTIF = "MAIL_NOTIF";
    static constexpr const char* CLAIM_GIFT_ITEM = "CLAIM_GIFT_ITEM";

    // A new command needs its constant, an entry here and a larger size. With the size at 54, a
    // 55th entry fails to compile, but a size larger than the list compiles and leaves empty names
    // at the end. The entries are string views, so == on them compares characters, whereas == on
    // two of the constants above compares pointers.
    static constexpr std::array<std::string_view, 54> ALL = {
        GET_GIFT_REQ,
        START_GAME_REQ,
        START_GAME_RESP,
        ERROR,
        FB_LOGIN,
        FB_LOGIN_RESPONSE,
        SCRATCH_GAME_REQ,
        SCRATCH_GAME_RESP,
        SLOT_GAME_REQ,
        SLOT_GAME_RESP,
        WHEEL_GAME_REQ,
        WHEEL_GAME_RESP,
        BOT_GAME_START_REQ,
        BOT_GAME_END_REQ,
        START_CHALLENGE_GAME,
        PLAYER_READY_FOR_GAME,
        INIT_GAME,
        MODEL_UPDATED,
        PLAY_CARD,
        TRICK_COMPLETE,
        MAKE_BID,
        SELECT_TRUMP,
        PLAY_CARD_ERROR,
        VALIDATE_IOS_PURCHASE,
        VALIDATE_ANDROID_PURCHASE,
        VALIDATE_FB_PURCHASE,
        LOAD_TOURNAMENT_INFO,
        SIGN_UP_TOURNAMENT,
        CLAIM_TOURNAMENT_REWARD,
        DEED_NOTIF,
        LOAD_DEEDS,
        DEED_PROGRESS,
        GET_DEED_REWARD,
        BACKGAMMON_REMATCH,
        GET_AD_REWARD,
        LOAD_RANKS,
        LOAD_PLAYER_PROFILE,
        LEVEL_UP,
        OKEY_ACTION,
        PLAY_ERROR,
        OKEY_REMATCH,
        SELECT_CONTRACT,
        KING_REMATCH,
        BATAK_REMATCH,
        QUICK_PLAY_REQ,
        SEND_GIFT,
        PLAY_FOR_PAIRS,
        LOAD_MAIL,
        FRIEND_INVITE_RESPONSE,
        FRIEND_INIT,
        SEND_FRIEND_INVITE,
        DELETE_MESSAGE,
        MAIL_NOTIF,
        CLAIM_GIFT_ITEM,
    };
};
