// Threads that are joined, in start order, when the group goes, on every way out of a run.
#pragma once

#include <thread>
#include <utility>
#include <vector>

class JoiningThreads {
public:
    JoiningThreads() = default;
    JoiningThreads(const JoiningThreads&) = delete;
    JoiningThreads& operator=(const JoiningThreads&) = delete;
    ~JoiningThreads() { joinAll(); }

    template <class Body> void start(Body&& body) { threads_.emplace_back(std::forward<Body>(body)); }

    void joinAll() {
        for (std::thread& thread : threads_)
            if (thread.joinable())
                thread.join();
    }

private:
    std::vector<std::thread> threads_;
};
