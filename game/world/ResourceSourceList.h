// The resource sources created since the last frame, in creation order, each record owned by
// the list. The grid jobs of the world update hand each record to its grid; the frame's
// barrier then empties the list.
//
// Threads: no lock of its own; the map appends under its resourceSourcesNewMutex.
#pragma once

#include "game/world/GameResource.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace QNL {

class ResourceSourceList {
public:
    using Record = std::unique_ptr<GameResourceSource>;
    using iterator = std::vector<Record>::iterator;
    using const_iterator = std::vector<Record>::const_iterator;

    void push_back(Record record) { records.push_back(std::move(record)); }
    iterator begin() { return records.begin(); }
    iterator end() { return records.end(); }
    const_iterator begin() const { return records.begin(); }
    const_iterator end() const { return records.end(); }
    size_t size() const { return records.size(); }
    bool empty() const { return records.empty(); }
    size_t capacity() const { return records.capacity(); }

    // Destroys the records first to last (a record already handed to a grid is empty), then
    // empties the list; the capacity stays allocated.
    void clear();

private:
    std::vector<Record> records;
};

} // namespace QNL
