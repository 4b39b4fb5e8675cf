// Marker series and spans, recorded only when BRK_TRACE_FILE is set and written as
// Chrome trace-event JSON at exit.
#include "plat/trace.h"

#include "base/Clock.h"
#include "base/Config.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace plat::misc {

namespace {

struct Event {
    std::string name;
    std::string series;
    char phase;
    uint64_t startNs;
    uint64_t durationNs;
    long thread;
};

std::atomic<int> tracing{-1}; // -1 not decided, 0 off, 1 on
std::mutex eventsLock;
std::vector<Event>& events() {
    static auto* recorded = new std::vector<Event>;
    return *recorded;
}
std::string& traceFile() {
    static auto* file = new std::string;
    return *file;
}

void writeAtExit() {
    writeTrace();
}

bool on() {
    int state = tracing.load(std::memory_order_acquire);
    if (state >= 0)
        return state == 1;
    std::lock_guard<std::mutex> lock(eventsLock);
    state = tracing.load(std::memory_order_acquire);
    if (state < 0) {
        traceFile() = plat::base::config::get("BRK_TRACE_FILE");
        state = traceFile().empty() ? 0 : 1;
        static bool registered = false;
        if (state == 1 && !registered) {
            registered = true;
            std::atexit(writeAtExit);
        }
        tracing.store(state, std::memory_order_release);
    }
    return state == 1;
}

void record(Event event) {
    std::lock_guard<std::mutex> lock(eventsLock);
    events().push_back(std::move(event));
}

std::string escaped(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char code[8];
            std::snprintf(code, sizeof code, "\\u%04x", c);
            out += code;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

long threadId() {
    return static_cast<long>(syscall(SYS_gettid));
}

} // namespace

void MarkerSeries::writeFlag(const char* text) {
    if (!on() || !text)
        return;
    record({text, name_, 'i', plat::base::clock::nowNanoseconds(), 0, threadId()});
}

Span::Span(MarkerSeries& series, const char* name) {
    if (!on() || !name)
        return;
    series_ = &series;
    name_ = name;
    startNs_ = plat::base::clock::nowNanoseconds();
}

Span::~Span() {
    if (!series_)
        return;
    const uint64_t end = plat::base::clock::nowNanoseconds();
    record({name_, series_->name(), 'X', startNs_, end - startNs_, threadId()});
}

bool writeTrace() {
    if (!on())
        return false;
    std::lock_guard<std::mutex> lock(eventsLock);
    std::FILE* file = std::fopen(traceFile().c_str(), "w");
    if (!file)
        return false;
    std::fprintf(file, "{\"traceEvents\":[");
    const long pid = static_cast<long>(getpid());
    bool first = true;
    for (const Event& event : events()) {
        std::fprintf(file, "%s\n{\"name\":\"%s\",\"cat\":\"%s\",\"ph\":\"%c\",\"ts\":%.3f,", first ? "" : ",",
                     escaped(event.name).c_str(), escaped(event.series).c_str(), event.phase,
                     static_cast<double>(event.startNs) / 1000.0);
        if (event.phase == 'X')
            std::fprintf(file, "\"dur\":%.3f,", static_cast<double>(event.durationNs) / 1000.0);
        else
            std::fprintf(file, "\"s\":\"t\",");
        std::fprintf(file, "\"pid\":%ld,\"tid\":%ld}", pid, event.thread);
        first = false;
    }
    std::fprintf(file, "\n],\"displayTimeUnit\":\"ms\"}\n");
    return std::fclose(file) == 0;
}

void resetTrace() {
    std::lock_guard<std::mutex> lock(eventsLock);
    events().clear();
    tracing.store(-1, std::memory_order_release);
}

} // namespace plat::misc
