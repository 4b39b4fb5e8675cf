// The guarded steps' failure answers for the targets built with FuzzStop.h: a stop made inside
// a step goes on to the target; any other exception stops a guarded step as in the game (an
// abort, which the fuzzer reports) and is passed over by a step that logs and goes on.
#include "tests/fuzz/FuzzStop.h"

#include "engine/core/Guarded.h"

#include <cstdlib>
#include <exception>
#include <string>

namespace QNL {

namespace {

// Rethrows a stop in flight; returns for any other exception.
void passStopOn() {
    try {
        throw;
    } catch (const FuzzStop::Stopped&) {
        throw;
    } catch (...) {
    }
}

} // namespace

void reportCurrentException(const SourceLocation&, const std::string&) {
    passStopOn();
}

void failCurrentStep(const SourceLocation&, const std::string&) {
    passStopOn();
    std::abort();
}

} // namespace QNL
