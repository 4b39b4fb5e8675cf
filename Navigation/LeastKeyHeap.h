// A binary min-heap of entries by their float member key, laid out step for step as
// std::push_heap and std::pop_heap of libstdc++ lay out a heap under std::greater (the last
// entry sifts down Floyd's way: to the bottom along the lesser children, then up again), so
// that entries of equal keys come out in the same order as from that std::priority_queue. The
// lesser child is chosen without a branch.
//
// Threads: one thread at a time.
#pragma once

#include <cstddef>
#include <vector>

namespace QNL {

template <class Entry> class LeastKeyHeap {
public:
    void reserve(size_t count) { entries_.reserve(count); }
    bool empty() const { return entries_.empty(); }
    size_t size() const { return entries_.size(); }
    // The entry of the least key; the heap is not empty.
    const Entry& top() const { return entries_.front(); }

    void push(const Entry& entry) {
        entries_.push_back(entry);
        siftUp(entries_.size() - 1, entry);
    }

    // Takes the top out; the heap is not empty.
    void pop() {
        const size_t count = entries_.size() - 1;
        if (count > 0) {
            Entry* const at = entries_.data();
            const Entry last = at[count];
            size_t hole = 0;
            size_t child = 0;
            while (child < (count - 1) / 2) {
                child = 2 * (child + 1);
                // The left child when the right one's key is greater.
                child -= static_cast<size_t>(at[child].key > at[child - 1].key);
                at[hole] = at[child];
                hole = child;
            }
            if ((count & 1) == 0 && child == (count - 2) / 2) {
                child = 2 * (child + 1);
                at[hole] = at[child - 1];
                hole = child - 1;
            }
            siftUp(hole, last);
        }
        entries_.pop_back();
    }

private:
    void siftUp(size_t hole, const Entry& entry) {
        Entry* const at = entries_.data();
        while (hole > 0) {
            const size_t parent = (hole - 1) / 2;
            if (!(at[parent].key > entry.key))
                break;
            at[hole] = at[parent];
            hole = parent;
        }
        at[hole] = entry;
    }

    std::vector<Entry> entries_;
};

} // namespace QNL
