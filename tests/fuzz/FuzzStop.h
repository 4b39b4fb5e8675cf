// For the targets whose reader stops the program on a bad file by design: included before
// every source of such a target, it makes each stop statement throw FuzzStop::Stopped once
// its line is made, so the input ends there and the next one runs. A memory fault or
// undefined behaviour before the stop is reported by the sanitizers where it happens, as in
// every other target; a stop whose exception does not reach the target (swallowed on the way,
// or made while another exception unwinds) aborts.
#pragma once

#include "engine/core/Log.h"

#include <cstdlib>
#include <exception>

namespace FuzzStop {

struct Stopped {};

// Set by every stop; the target checks that a reader which returned made none.
inline bool& stopMade() {
    static bool made = false;
    return made;
}

class StopLine {
public:
    StopLine() = default;
    StopLine(const StopLine&) = delete;
    StopLine& operator=(const StopLine&) = delete;
    ~StopLine() noexcept(false) {
        stopMade() = true;
        if (std::uncaught_exceptions() != 0)
            std::abort();
        throw Stopped{};
    }
    QNL::LogStream& stream() { return stream_; }

private:
    QNL::LogStream stream_;
};

// Runs one input through the reader: true when it read to the end, false when it stopped.
template <class Read> bool run(Read&& read) {
    stopMade() = false;
    try {
        read();
    } catch (const Stopped&) {
        return false;
    }
    if (stopMade())
        std::abort();
    return true;
}

} // namespace FuzzStop

#undef QLOG_STOP
#define QLOG_STOP ::FuzzStop::StopLine().stream()
