// A holder of ranking rows built from a plain object's "rankingsModel" array.
#pragma once

#include <vector>

#include "models/BaseModel.h"
#include "models/RankItem.h"

namespace net {
class ServerObject;
}

class RankingModel : public BaseModel {
public:
    void setFromObject(const net::ServerObject& o);
    std::vector<RankItem> rankings;
};
