// The application event: the vocabulary of the EventBus. Raised with a type, an optional payload
// in `data`, and `params` (never filled by any caller). It never bubbles.
#pragma once

#include <any>
#include <array>
#include <memory>
#include <string>
#include <string_view>

#include "di/Event.h"

namespace net {
// A forward declaration is enough to hold a shared_ptr; code that reads the contents of `params`
// has to include the full type itself.
class ServerObject;
}

// Carries its meaning in the type text alone, so two constants with the same text could not be
// told apart by a listener. The constants are plain character pointers: comparing an event's
// std::string type with one compares the text, but comparing two of the pointers with == compares
// addresses. Wrap one in std::string_view when both sides are constants.
class AppEvent : public di::Event {
  public:
    static constexpr const char* NAVIGATE_FROM_VIEW = "NAVIGATE_FROM_VIEW";
    static constexpr const char* DISPLAY_WINDOW = "DISPLAY_WINDOW";
    static constexpr const char* NAVIGATION_COMPLETE = "NAVIGATION_COMPLETE";
    static constexpr const char* START_GAME_REQ = "START_GAME_REQ";
    static constexpr const char* USER_UPDATED = "USER_UPDATED";
    static constexpr const char* ASSETS_LOADED = "ASSETS_LOADED";
    static constexpr const char* VIEW_ASSETS_LOADED = "VIEW_ASSETS_LOADED";
    static constexpr const char* BACK_TO_MAIN_MENU = "BACK_TO_MAIN_MENU";
    static constexpr const char* GIFT_REQ = "GIFT_REQ";
    static constexpr const char* GIFT_RECEIVED = "GIFT_RECEIVED";
    static constexpr const char* FB_LOGIN_REQ = "FB_LOGIN_REQ";
    static constexpr const char* SHOW_INVITE_DIALOG = "SHOW_INVITE_DIALOG";
    static constexpr const char* BUDDY_UPDATE = "BUDDY_UPDATE";
    static constexpr const char* SCRATCH_GAME_REQ = "SCRATCH_GAME_REQ";
    static constexpr const char* GOTO_LOBBY_REQ = "GOTO_LOBBY_REQ";
    static constexpr const char* SLOT_GAME_REQ = "SLOT_GAME_REQ";
    static constexpr const char* WHEEL_GAME_REQ = "WHEEL_GAME_REQ";
    // The text differs from the constant's name, so a log or a search by value shows
    // "GIVE_UP_GAME". Refer to the constant rather than typing the name as a string, which would
    // match nothing.
    static constexpr const char* GIVE_UP_REQUESTED = "GIVE_UP_GAME";
    static constexpr const char* GIVE_UP_CONFIRMED = "GIVE_UP_CONFIRMED";
    static constexpr const char* SEND_GAME_CHAT_MSG = "SEND_GAME_CHAT_MSG";
    static constexpr const char* CHAT_MSG_RECEIVED = "CHAT_MSG_RECEIVED";
    static constexpr const char* INVITABLE_FRIENDS_LOADED = "INVITABLE_FRIENDS_LOADED";
    static constexpr const char* INVITE_SELECTED_FRIENDS = "INVITE_SELECTED_FRIENDS";
    static constexpr const char* PURCHASE_REQUEST = "PURCHASE_REQUEST";
    static constexpr const char* VIEW_PLAYER_PROFILE = "VIEW_PLAYER_PROFILE";
    static constexpr const char* VIEW_INGAME_PLAYER_PROFILE = "VIEW_INGAME_PLAYER_PROFILE";
    // Here too the text is not the name: it ends in "_RECEIVED", unlike the accepted and declined
    // types below, whose texts equal their names.
    static constexpr const char* FRIEND_CHALLENGE = "FRIEND_CHALLENGE_RECEIVED";
    static constexpr const char* FRIEND_CHALLENGE_ACCEPTED = "FRIEND_CHALLENGE_ACCEPTED";
    static constexpr const char* FRIEND_CHALLENGE_DECLINED = "FRIEND_CHALLENGE_DECLINED";
    static constexpr const char* CHALLENGE_TIER_SELECTED = "CHALLENGE_TIER_SELECTED";
    static constexpr const char* MONEY_GAINED = "MONEY_GAINED";
    static constexpr const char* LOG_IN = "LOG_IN";
    static constexpr const char* INSUFFICIENT_FUNDS = "INSUFFICIENT_FUNDS";
    static constexpr const char* SIGN_UP_TOURNAMENT_REQ = "SIGN_UP_TOURNAMENT_REQ";
    static constexpr const char* TOURNAMENT_UPDATED = "TOURNAMENT_UPDATED";
    static constexpr const char* START_GAME_IN_TOURNAMENT_TIER = "START_GAME_IN_TOURNAMENT_TIER";
    static constexpr const char* LOAD_TOURNAMENT = "LOAD_TOURNAMENT";
    static constexpr const char* CLAIM_TOURNAMENT_REWARD = "CLAIM_TOURNAMENT_REWARD";
    static constexpr const char* MINI_GAME_CONFIRM = "MINI_GAME_CONFIRM";
    // The text is "DEEDS_UPDATED", which is easy to confuse with "DEEDS_LOADED" below; the two are
    // separate types.
    static constexpr const char* NEW_DEEDS_UNLOCKED = "DEEDS_UPDATED";
    static constexpr const char* LOAD_DEEDS_REQ = "LOAD_DEEDS_REQ";
    static constexpr const char* DEEDS_LOADED = "DEEDS_LOADED";
    static constexpr const char* GET_DEED_REWARD = "GET_DEED_REWARD";
    static constexpr const char* FB_LOGOUT_REQ = "FB_LOGOUT_REQ";
    static constexpr const char* LINE_DOUBLE_TAP = "LINE_DOUBLE_TAP";
    static constexpr const char* QUICK_PLAY_REQ = "QUICK_PLAY_REQ";
    static constexpr const char* MODEL_UPDATED = "MODEL_UPDATED";
    static constexpr const char* ITEM_REQUESTED = "ITEM_REQUESTED";
    static constexpr const char* OPEN_ITEM_SHOP = "OPEN_ITEM_SHOP";
    static constexpr const char* PRODUCTS_LOADED = "PRODUCTS_LOADED";
    static constexpr const char* SHOW_GIFT_WIN = "SHOW_GIFT_WIN";
    static constexpr const char* SEND_GIFT_REQ = "SEND_GIFT_REQ";
    // A short, general text. The type string holds no class name, so another event class that used
    // "CANCEL" or "CONFIRM" would produce an equal type.
    static constexpr const char* CANCEL = "CANCEL";
    static constexpr const char* CONFIRM = "CONFIRM";
    static constexpr const char* SHOW_MAIL_REQ = "SHOW_MAIL_REQ";
    static constexpr const char* FRIEND_INVITE_RESPONSE = "FRIEND_INVITE_RESPONSE";
    static constexpr const char* SEND_FRIEND_INVITATION = "SEND_FRIEND_INVITATION";
    static constexpr const char* DELETE_MESSAGE = "DELETE_MESSAGE";
    static constexpr const char* NEW_MESSAGES = "NEW_MESSAGES";
    static constexpr const char* GIFT_SELECTION_CHANGE = "GIFT_SELECTION_CHANGE";
    static constexpr const char* CLAIM_GIFT_ITEM = "CLAIM_GIFT_ITEM";
    // A constant added to this list also needs a place in `allTypes()`, whose array size is fixed
    // at 62, the present number of constants. One more means 63 there.
    static constexpr const char* ITEM_GIFT_RECEIVED = "ITEM_GIFT_RECEIVED";

    // The payload must be read back with exactly the type that was stored, because std::any does
    // not convert. Passing a string literal stores a const char*, so any_cast to std::string by
    // value throws; pass a std::string if the listener expects one. The constructor is explicit,
    // so a bare string never turns into an event by accident.
    explicit AppEvent(std::string type, std::any data = {},
                      std::shared_ptr<net::ServerObject> params = nullptr)
        : di::Event(std::move(type), false, std::move(data)), params(std::move(params)) {}

    // Null unless the caller passes an object, so test it before dereferencing. It is shared, not
    // copied: whoever else holds the pointer sees changes made through it.
    std::shared_ptr<net::ServerObject> params;

    // Every type string, in the order they are declared.
    static const std::array<std::string_view, 62>& allTypes();
};
