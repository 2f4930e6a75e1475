#include "components/ListenerMap.h"

void ListenerMap::removeAllMappedEvents() {
    // Taken out first: a removal may run code that records again.
    std::vector<Entry> entries = std::move(entries_);
    entries_.clear();
    for (Entry& e : entries) {
        if (e.remove) e.remove();
    }
}
