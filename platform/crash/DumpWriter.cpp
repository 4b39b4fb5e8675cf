#include "crash/CrashRecord.h"

#include "plat/win/process.h"

#include <dirent.h>
#include <dlfcn.h>
#include <pthread.h>
#include <signal.h>
#include <string.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>

namespace plat::crash {

namespace {

std::string readFirstLine(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

const char* signalName(int signo) {
    switch (signo) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGFPE: return "SIGFPE";
    case SIGILL: return "SIGILL";
    case SIGABRT: return "SIGABRT";
    case SIGTRAP: return "SIGTRAP";
    case SIGSYS: return "SIGSYS";
    default: return "?";
    }
}

} // namespace

std::string newDumpId() {
    unsigned char bytes[16] = {};
    bool filled = false;
    if (FILE* random = std::fopen("/dev/urandom", "rb")) {
        filled = std::fread(bytes, 1, sizeof bytes, random) == sizeof bytes;
        std::fclose(random);
    }
    if (!filled) {
        std::random_device device;
        for (unsigned char& b : bytes)
            b = static_cast<unsigned char>(device());
    }
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
    char text[40];
    char* p = text;
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            *p++ = '-';
        p += std::snprintf(p, 3, "%02x", bytes[i]);
    }
    return std::string(text, p);
}

bool writeDump(const std::string& path, const std::string& id, const CrashRecord& record) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        return false;
    char line[512];
    out << "BRACKENMOOR-CRASH 1\n";
    out << "id " << id << "\n";
    out << "pid " << getpid() << "\n";
    out << "signal " << record.signo << " " << signalName(record.signo) << "\n";
    out << "code " << record.code << "\n";
    std::snprintf(line, sizeof line, "address 0x%016" PRIx64 "\n", record.address);
    out << line;
    std::snprintf(line, sizeof line, "marker 0x%08X\n", record.marker);
    out << line;
    std::string name = plat::win::threadNameOf(static_cast<pthread_t>(record.pthread));
    if (name.empty())
        name = readFirstLine("/proc/self/task/" + std::to_string(record.threadId) + "/comm");
    out << "thread " << record.threadId << " " << name << "\n";

    out << "frames " << record.frameCount << "\n";
    for (uint32_t i = 0; i < record.frameCount && i < CrashRecord::maxFrames; ++i) {
        const uint64_t pc = record.frames[i];
        // Return addresses point after the call; look the caller's instruction up.
        const uint64_t lookup = i == 0 ? pc : pc - 1;
        Dl_info dl{};
        const char* module = "?";
        uint64_t offset = pc;
        const char* symbol = nullptr;
        if (dladdr(reinterpret_cast<void*>(lookup), &dl) && dl.dli_fname) {
            module = dl.dli_fname;
            offset = lookup - reinterpret_cast<uint64_t>(dl.dli_fbase);
            symbol = dl.dli_sname;
        }
        std::snprintf(line, sizeof line, "frame %u 0x%016" PRIx64 " %s+0x%" PRIx64 "%s%s\n", i, pc, module,
                      offset, symbol ? " " : "", symbol ? symbol : "");
        out << line;
    }

    out << "threads\n";
    if (DIR* tasks = opendir("/proc/self/task")) {
        while (dirent* entry = readdir(tasks)) {
            if (entry->d_name[0] == '.')
                continue;
            out << entry->d_name << " " << readFirstLine(std::string("/proc/self/task/") + entry->d_name + "/comm")
                << "\n";
        }
        closedir(tasks);
    }

    out << "maps\n";
    std::ifstream maps("/proc/self/maps");
    out << maps.rdbuf();
    out.flush();
    return static_cast<bool>(out);
}

} // namespace plat::crash
