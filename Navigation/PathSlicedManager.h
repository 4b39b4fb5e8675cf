// Path searches advanced a few at a time. (Stand-in for the time-sliced path search: a
// search's length is the straight distance between its ends; the real searches come with
// the path finder.)
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace QNL {

struct SlicedPathSearch {
    uint32_t fromUid = 0;
    uint32_t toUid = 0;
    float fromX = 0.0f, fromY = 0.0f;
    float toX = 0.0f, toY = 0.0f;
    // A search towards a barn.
    bool barn = false;
    bool done = false;
    float length = 0.0f;
};

class PathSlicedManager {
public:
    static constexpr size_t searchesPerStep = 4;

    // Queues a search; the manager is busy until it is done.
    void add(const SlicedPathSearch& search);
    // Advances up to searchesPerStep searches; finished when none is left.
    void update();
    // Drops every queued search, clears the counters and sets the finished flag.
    void reset();
    bool isFinished() const { return finished_; }
    const std::vector<SlicedPathSearch>& getSearches() const { return searches_; }
    uint32_t queuedCount() const { return queued_; }
    uint32_t doneCount() const { return done_; }

private:
    std::vector<SlicedPathSearch> searches_;
    uint32_t queued_ = 0;
    uint32_t done_ = 0;
    bool finished_ = true;
};

} // namespace QNL
