// A map task: work that the simulation step starts on a worker and finishes (perform) on its
// own thread. (Stand-in for the map tasks: start and perform only count; the builder,
// transport, mining, extinguishing, profession and repair searches come with them.)
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

namespace QNL {

class GameMapTask {
public:
    explicit GameMapTask(const char* name) : name_(name) {}
    virtual ~GameMapTask() = default;
    GameMapTask(const GameMapTask&) = delete;
    GameMapTask& operator=(const GameMapTask&) = delete;

    virtual void perform() { performs.fetch_add(1); }
    virtual void start() { starts.fetch_add(1); }
    virtual std::string getName() const { return name_; }

    std::atomic<uint32_t> starts{0};
    std::atomic<uint32_t> performs{0};

private:
    const char* name_;
};

} // namespace QNL
