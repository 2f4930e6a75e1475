/*
 * Rebuilds the ranking rows from a reply; the old ones go first, so a reply without the array
 * leaves none, and elements that aren't objects are skipped.
 */
#include "models/RankingModel.h"

#include "net/ServerObject.h"

void RankingModel::setFromObject(const net::ServerObject& o) {
    rankings.clear();
    const net::ServerArray* rows = o.tryGetArray("rankingsModel");
    if (!rows) return;
    for (std::size_t i = 0; i < rows->size(); ++i) {
        if (const net::ServerObject* row = rows->tryGetObject(i)) {
            RankItem item;
            item.initFromObject(*row);
            rankings.push_back(std::move(item));
        }
    }
}
