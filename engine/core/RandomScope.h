// Makes a stream the calling thread's source of `randomNumber()` for the scope's life; the
// stream that was current before comes back at its end. Scopes nest, on one thread only.
#pragma once

#include "engine/core/RandomStream.h"

namespace QNL {

class RandomScope {
public:
    explicit RandomScope(RandomStream& stream) : previous_(RandomStream::current_) { RandomStream::current_ = &stream; }
    ~RandomScope() { RandomStream::current_ = previous_; }
    RandomScope(const RandomScope&) = delete;
    RandomScope& operator=(const RandomScope&) = delete;

private:
    RandomStream* previous_;
};

} // namespace QNL
