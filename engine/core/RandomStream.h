// The program's random numbers. `randomNumber()` stands in for the C library's rand() (same
// range, 0 to RAND_MAX): a thread working inside a `RandomScope` draws from that scope's
// stream, any other thread from the C library's shared generator, as before.
//
// A stream belongs to one piece of work: the simulation, a job, one object's step in a batch.
// Its draws depend on its seed and on nothing else, so work that runs at the same time on
// other threads, or in another order, draws the same numbers on any number of workers.
// A stream is a 64-bit counter mixed into each draw (splitmix64).
#pragma once

#include <cstdint>
#include <cstdlib>

namespace QNL {

class RandomStream {
public:
    static_assert(RAND_MAX == 0x7FFFFFFF, "draws keep the C library's range");

    explicit RandomStream(uint64_t seed = 0) : state_(seed) {}

    // The next 64 bits; the stream moves one step.
    uint64_t next64() {
        state_ += gamma;
        return mix(state_);
    }
    // The next draw, 0 to RAND_MAX.
    int next() { return static_cast<int>(next64() >> 33); }

    // A seed for work that this stream's current work makes under a name (a job): the same
    // state and name give the same seed, and the stream does not move, so that how many
    // jobs a batch is split into changes no draw.
    uint64_t seedFor(const char* name) const;
    // A seed for the element at index of a piece of work seeded with seed.
    static uint64_t seedFor(uint64_t seed, uint64_t index) { return mix(seed ^ mix(index + gamma)); }

    // The stream of the calling thread's innermost scope; null outside every scope.
    static RandomStream* current() { return current_; }
    // A stream seeded with the shared generator's next draw.
    static RandomStream fromShared() { return RandomStream(static_cast<uint64_t>(std::rand())); }

private:
    friend class RandomScope;

    static constexpr uint64_t gamma = 0x9E3779B97F4A7C15ull;
    static uint64_t mix(uint64_t z) {
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    static thread_local RandomStream* current_;
    uint64_t state_;
};

// A draw of 0 to RAND_MAX from the calling thread's stream, or from the C library's
// generator outside every scope.
inline int randomNumber() {
    RandomStream* stream = RandomStream::current();
    return stream ? stream->next() : std::rand();
}

} // namespace QNL
