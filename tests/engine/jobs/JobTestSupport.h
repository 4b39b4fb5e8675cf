// Small tools shared by the job system tests: jobs made from lambdas, a gate that jobs
// wait on, bounded polling and log reading.
#pragma once

#include <engine/jobs/AsyncJob.h>
#include <engine/jobs/AsyncJobWaitDepedencies.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace jobtest {

using JobPtr = std::shared_ptr<QNL::AsyncJob>;
using JobList = std::vector<JobPtr>;

// Long enough never to be reached by a healthy test, short enough to end a broken one.
constexpr std::chrono::seconds patience{20};

class LambdaJob : public QNL::AsyncJob {
public:
    LambdaJob(const char* name, std::function<void()> body) : AsyncJob(name), body_(std::move(body)) {}
    void Run() override {
        if (body_)
            body_();
    }

private:
    std::function<void()> body_;
};

class LambdaDepJob : public QNL::AsyncJobWaitDepedencies {
public:
    LambdaDepJob(const char* name, std::function<void()> body)
        : AsyncJobWaitDepedencies(name), body_(std::move(body)) {}
    void Run() override {
        if (body_)
            body_();
    }

private:
    std::function<void()> body_;
};

inline std::shared_ptr<LambdaJob> job(const std::string& name, std::function<void()> body = {}) {
    return std::make_shared<LambdaJob>(name.c_str(), std::move(body));
}

inline std::shared_ptr<LambdaDepJob> depJob(const std::string& name, std::function<void()> body = {}) {
    return std::make_shared<LambdaDepJob>(name.c_str(), std::move(body));
}

// Polls the condition until it holds or the patience runs out; returns whether it held.
template <class Condition> bool waitUntil(Condition&& condition) {
    auto deadline = std::chrono::steady_clock::now() + patience;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

inline bool allDone(const JobList& jobs) {
    for (const auto& j : jobs)
        if (!j->isDone())
            return false;
    return true;
}

// Whether every job is done within the patience; a broken scheduler fails instead of hanging.
inline bool finish(const JobList& jobs) {
    return waitUntil([&] { return allDone(jobs); });
}

// A one-way gate: jobs wait until the test opens it (or the patience runs out).
class Gate {
public:
    void open() {
        std::lock_guard<std::mutex> lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    bool pass() {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, patience, [this] { return open_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
};

// Counts threads that arrived; lets the test wait for a number of them.
class Arrivals {
public:
    void arrive() {
        std::lock_guard<std::mutex> lock(mutex_);
        ++count_;
        changed_.notify_all();
    }
    bool reach(int count) {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, patience, [&] { return count_ >= count; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int count_ = 0;
};

inline std::vector<std::string> readLogLines() {
    std::ifstream in("log.log", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::vector<std::string> lines;
    std::string content = text.str();
    std::size_t start = 0;
    for (std::size_t end; (end = content.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(content.substr(start, end - start));
    if (start != content.size())
        lines.push_back(content.substr(start) + "<no line feed>");
    return lines;
}

// The message field of a log line written from the given source file, or "" when the
// line does not have the log line layout.
inline std::string messageOf(const std::string& line, const std::string& sourceFile) {
    static const std::regex layout(
        R"(^\d{4}-[A-Z][a-z]{2}-\d{2} \d{2}:\d{2}:\d{2}\t(.*)\t\[([^ ]+) \| \d+\] $)");
    std::smatch match;
    if (!std::regex_match(line, match, layout) || match[2] != sourceFile)
        return "";
    return match[1];
}

} // namespace jobtest
