// Guarded steps: a step whose exceptions are caught, reported in the log in a fixed form
// and answered by stopping the program.
//
//   QNL::guardedStep(QNL_HERE, "GameMap.createBuilding", [&] { ... });
//   QNL::guardedStep(QNL_HERE, [&] { ... });              // without context
//   QNL::guardedStepNoStop(QNL_HERE, [&] { ... });        // logs and goes on
#pragma once

#include "engine/core/Log.h"

#include <exception>
#include <string>

namespace QNL {

struct SourceLocation {
    const char* file;
    int line;
};

// "Exception at [" [context "=>"] type name "] reason:[" what "]".
std::string makeExceptionText(const std::string& context, const std::exception& e);

// The failure message for the exception in flight: call it inside a catch block.
// An empty context is the form without context.
std::string describeCurrentException(const std::string& context);

// Writes the failure line for the exception in flight at the given place.
void reportCurrentException(const SourceLocation& at, const std::string& context);

// Writes the failure line and "STOP" for the exception in flight, then stops the program.
[[noreturn]] void failCurrentStep(const SourceLocation& at, const std::string& context);

template <class Step>
void guardedStep(const SourceLocation& at, const std::string& context, Step&& step) {
    try {
        step();
    } catch (...) {
        failCurrentStep(at, context);
    }
}

// The same for a literal context: the text is only made into a string on failure, so hot
// steps (the navigation's recursive lookups) pay nothing for it.
template <class Step>
void guardedStep(const SourceLocation& at, const char* context, Step&& step) {
    try {
        step();
    } catch (...) {
        failCurrentStep(at, std::string(context));
    }
}

template <class Step>
void guardedStep(const SourceLocation& at, Step&& step) {
    try {
        step();
    } catch (...) {
        failCurrentStep(at, std::string());
    }
}

// The form without context that writes the failure line and goes on.
template <class Step>
void guardedStepNoStop(const SourceLocation& at, Step&& step) {
    try {
        step();
    } catch (...) {
        reportCurrentException(at, std::string());
    }
}

} // namespace QNL

#define QNL_HERE (::QNL::SourceLocation{QNL_SOURCE_FILE, __LINE__})
