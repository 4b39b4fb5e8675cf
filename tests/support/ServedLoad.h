// A saved level loaded as the level-load thread does, while this thread serves the script
// restart's main-thread requests as the frame does.
#pragma once

#include <game/map/LevelLoadProgress.h>
#include <game/save/FileLevel.h>
#include <game/save/SaveFileHeader.h>
#include <game/script/GameLuaMachine.h>

#include <atomic>
#include <string>
#include <thread>

namespace testsupport {

inline bool loadServed(const std::wstring& path, SaveFileHeader* header,
                       QNL::LevelLoadProgress* progress = nullptr) {
    std::atomic<bool> done{false};
    bool loaded = false;
    std::thread thread([&] {
        loaded = QNL::FileLevel::load(path, header, progress);
        done = true;
    });
    while (!done)
        QNL::GameLuaMachine::serviceMainThreadRequest();
    thread.join();
    return loaded;
}

} // namespace testsupport
