// Profiling marker series and spans. They do nothing unless BRK_TRACE_FILE names a file;
// then every span is recorded and written there at exit as Chrome trace-event JSON (the
// format Perfetto and chrome://tracing open). A series never fails to register.
#pragma once

#include <cstdint>
#include <string>

namespace plat::misc {

class MarkerSeries {
public:
    MarkerSeries() = default;
    explicit MarkerSeries(std::string name) : name_(std::move(name)) {}

    const std::string& name() const { return name_; }
    // An instant event in the series.
    void writeFlag(const char* text);

private:
    std::string name_;
};

// Marks the span from construction to destruction in a series.
class Span {
public:
    Span(MarkerSeries& series, const char* name);
    ~Span();
    Span(const Span&) = delete;
    Span& operator=(const Span&) = delete;

private:
    MarkerSeries* series_ = nullptr; // null while tracing is off
    const char* name_ = nullptr;
    uint64_t startNs_ = 0;
};

// Writes the trace file now with every event so far (also done at exit). False when
// tracing is off or the file cannot be written.
bool writeTrace();
// Reads BRK_TRACE_FILE again and forgets the recorded events.
void resetTrace();

} // namespace plat::misc
