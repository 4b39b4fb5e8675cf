// Processor time for the render benchmarks: the rasteriser's threads ("llvmpipe-N", the GPU's
// work on this device) and the calling thread (the submitting one), in milliseconds so far.
// Both are disturbed much less than the wall clock by the other threads of a loaded machine.
#pragma once

#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

#include <time.h>
#include <unistd.h>

namespace benchraster {

inline double rasterCpuMs() {
    namespace fs = std::filesystem;
    const double tick = 1e3 / double(sysconf(_SC_CLK_TCK));
    double total = 0.0;
    std::error_code error;
    for (const auto& task : fs::directory_iterator("/proc/self/task", error)) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        if (!std::getline(comm, name) || name.rfind("llvmpipe", 0) != 0)
            continue;
        std::ifstream stat(task.path() / "stat");
        std::string line;
        std::getline(stat, line);
        // The fields after the parenthesised name: utime and stime are the 12th and 13th.
        std::istringstream fields(line.substr(line.rfind(')') + 2));
        std::string field;
        double utime = 0.0, stime = 0.0;
        for (int i = 1; i <= 13 && fields >> field; ++i) {
            if (i == 12)
                utime = std::stod(field);
            if (i == 13)
                stime = std::stod(field);
        }
        total += (utime + stime) * tick;
    }
    return total;
}

inline double threadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) * 1e-6;
}

} // namespace benchraster
