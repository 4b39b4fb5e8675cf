#include "plat/crash.h"

#include "crash/CrashRecord.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

namespace plat::crash {

struct ReportHelper::State {
    struct Request {
        Step step;
        void* data;
    };
    int requestPipe[2] = {-1, -1};
    int donePipe[2] = {-1, -1};
    bool busy = false; // a step has not come back yet
    std::thread thread;

    void serve() {
        pthread_setname_np(pthread_self(), "CrashSteps");
        keepAsynchronousFaultsAway();
        for (;;) {
            Request request{};
            if (readSome(requestPipe[0], &request, sizeof request) != static_cast<long>(sizeof request))
                return;
            request.step(request.data);
            const char done = 1;
            writeAll(donePipe[1], &done, 1);
        }
    }

    // Waits at most waitMs (negative: without end) for the step to come back.
    bool awaitDone(int waitMs) {
        timespec start{};
        clock_gettime(CLOCK_MONOTONIC, &start);
        for (;;) {
            int timeout = -1;
            if (waitMs >= 0) {
                const long elapsedMs = millisecondsSince(start);
                timeout = elapsedMs >= waitMs ? 0 : static_cast<int>(waitMs - elapsedMs);
            }
            pollfd wait{donePipe[0], POLLIN, 0};
            const int ready = poll(&wait, 1, timeout);
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready <= 0)
                return false;
            char done = 0;
            if (readSome(donePipe[0], &done, 1) != 1)
                return false;
            busy = false;
            return true;
        }
    }
};

ReportHelper::ReportHelper() : state_(new State) {
    if (pipe2(state_->requestPipe, O_CLOEXEC) != 0 || pipe2(state_->donePipe, O_CLOEXEC) != 0)
        return;
    State* state = state_;
    state->thread = std::thread([state] { state->serve(); });
    state->thread.detach();
}

bool ReportHelper::run(Step step, void* data, int waitMs) {
    State& state = *state_;
    if (state.requestPipe[1] < 0)
        return false;
    // A step that came back late frees the helper again.
    if (state.busy && !state.awaitDone(0))
        return false;
    const State::Request request{step, data};
    if (!writeAll(state.requestPipe[1], &request, sizeof request))
        return false;
    state.busy = true;
    return state.awaitDone(waitMs);
}

} // namespace plat::crash
