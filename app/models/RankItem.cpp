/*
 * Fills one ranking row from a server object, overwriting its numbers, name and avatar so that
 * nothing of an earlier fill remains; rankType isn't touched and is left to the caller.
 */
#include "models/RankItem.h"

#include "net/ServerObject.h"
#include "util/StringUtil.h"

void RankItem::initFromObject(const net::ServerObject& o) {
    const std::string* fbName = o.tryGetUtfString("fbName");
    const std::int32_t userId = o.tryGetInt("userId").value_or(0);
    money = o.tryGetInt("money").value_or(0);
    level = o.tryGetInt("level").value_or(0);
    victories = o.tryGetInt("victories").value_or(0);
    rank = o.tryGetInt("rank").value_or(0);
    const std::string* avatar = o.tryGetUtfString("fbAvatar");
    fbAvatar = avatar ? std::optional<std::string>(*avatar) : std::nullopt;
    name = fbName ? StringUtil::shortenFbName(*fbName) : "Guest" + std::to_string(userId);
}
