// The program's main-thread coroutines: long operations (workshop requests, preview
// downloads, the load-error display) that advance a step at a time between frames.
//
// A coroutine is a step function: each call runs the body up to its next wait and answers
// whether it is still live (true) or has ended (false). Building one runs its first step at
// once, on the building thread; the between-frames update resumes the live ones.
//
// Threads: the list itself belongs to the main thread (build and append there with
// appendCoroutine). Another thread hands a body over with postCoroutine: it is kept under a
// lock and built and appended on the main thread at the start of the next update, so its
// first step, too, runs on the main thread.
#pragma once

#include <functional>
#include <memory>
#include <vector>

namespace QNL {

class Coroutine {
public:
    // One step of the body: true while it has more to do.
    using Body = std::function<bool()>;

    // Runs the first step. An empty body makes an empty (finished) coroutine.
    explicit Coroutine(Body body);

    bool isLive() const { return live_; }
    // Runs the next step; a step that throws ends the coroutine and the exception leaves.
    void resume();

private:
    Body body_;
    bool live_ = false;
};

using CoroutineList = std::vector<std::unique_ptr<Coroutine>>;

// The process-wide list, empty on first use. Main thread only.
CoroutineList& getCoroutines();
// Builds the coroutine (its first step runs now) and appends it, live or not. Main thread.
void appendCoroutine(Coroutine::Body body);
// Any thread: the body is built and appended by the next updateCoroutines.
void postCoroutine(Coroutine::Body body);
// Bodies handed over and not yet built.
size_t postedCoroutineCount();

// One pass: the posted bodies are built and appended first; then every entry in order: a
// live one is resumed once, an ended or empty one removed. Entries appended during the pass
// are reached in the same pass. Main thread.
void updateCoroutines();
// Empties the list and the posted bodies (shutdown and tests).
void clearCoroutines();

} // namespace QNL
