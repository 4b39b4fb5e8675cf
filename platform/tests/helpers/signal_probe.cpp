// Test helper: does Ctrl+C, sent to the process group of a program, reach a child that the
// program started with ShellExecuteW (as the game starts its save writer)?
//
//   signal_probe leader <folder>
//     Becomes the leader of a new process group, as a shell with job control starts a
//     foreground job, and catches SIGINT. Writes "<pid> <group> <session>" to
//     <folder>/leader.ids, starts "signal_probe child <folder>" with ShellExecuteW and waits
//     for <folder>/child.ready. Then sends SIGINT to its own process group, as the terminal
//     does for Ctrl+C, waits until it caught the signal itself, writes <folder>/go and waits
//     for <folder>/child.done.
//     Exits 0 when the child outlived the signal; 3 when the start failed, 4 when the child
//     never got ready, 5 when the leader did not get its own signal, 6 when the child never
//     finished (the signal ended it).
//   signal_probe child <folder>
//     Keeps SIGINT at its default action (it ends the process), writes
//     "<pid> <group> <session>" to <folder>/child.ready, waits for <folder>/go and then
//     writes <folder>/child.done and exits 0. Without a go within 10 s it exits 7.
//
// Exits 2 on bad arguments. Every wait is bounded (10 s).
#include <plat/text.h>
#include <plat/win.h>

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

namespace {

volatile sig_atomic_t caughtInterrupt = 0;

void onInterrupt(int) {
    caughtInterrupt = 1;
}

bool exists(const std::string& path) {
    return access(path.c_str(), F_OK) == 0;
}

// Written under a temporary name and renamed, so a reader never sees half a file.
void writeFile(const std::string& path, const std::string& text) {
    {
        std::ofstream out(path + ".tmp", std::ios::trunc);
        out << text << '\n';
    }
    std::rename((path + ".tmp").c_str(), path.c_str());
}

std::string ids() {
    return std::to_string(getpid()) + " " + std::to_string(getpgrp()) + " " + std::to_string(getsid(0));
}

template <class Condition> bool waitFor(Condition condition) {
    for (int i = 0; i < 1000; ++i) {
        if (condition())
            return true;
        usleep(10000);
    }
    return condition();
}

std::string selfPath() {
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    return length > 0 ? std::string(path, static_cast<size_t>(length)) : std::string();
}

int leader(const std::string& folder) {
    setpgid(0, 0);
    struct sigaction action{};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    writeFile(folder + "/leader.ids", ids());

    const std::wstring program = plat::base::utf8ToWide(selfPath());
    const std::wstring parameters = L"child \"" + plat::base::utf8ToWide(folder) + L"\"";
    HINSTANCE started = ShellExecuteW(nullptr, L"open", program.c_str(), parameters.c_str(), nullptr, SW_HIDE);
    if (reinterpret_cast<uintptr_t>(started) <= 32)
        return 3;
    if (!waitFor([&] { return exists(folder + "/child.ready"); }))
        return 4;
    kill(0, SIGINT);
    if (!waitFor([] { return caughtInterrupt != 0; }))
        return 5;
    writeFile(folder + "/go", "go");
    return waitFor([&] { return exists(folder + "/child.done"); }) ? 0 : 6;
}

int child(const std::string& folder) {
    signal(SIGINT, SIG_DFL);
    writeFile(folder + "/child.ready", ids());
    if (!waitFor([&] { return exists(folder + "/go"); }))
        return 7;
    writeFile(folder + "/child.done", "done");
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3)
        return 2;
    if (std::strcmp(argv[1], "leader") == 0)
        return leader(argv[2]);
    if (std::strcmp(argv[1], "child") == 0)
        return child(argv[2]);
    return 2;
}
