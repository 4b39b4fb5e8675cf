#include "saver/Saving.h"

#include "saver/BlockRegistry.h"
#include "saver/Compression.h"
#include "saver/JoiningThreads.h"
#include "saver/SaveLog.h"
#include "saver/SaveWriter.h"
#include "saver/ShareDataClient.h"
#include "saver/TestHooks.h"

#include <engine/core/MicroTimer.h>

#include <plat/win.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <ios>

namespace fs = std::filesystem;

namespace {

using namespace SaverLink;
constexpr uint32_t maxBlockLength = mappingSize - saveDataOffset;
constexpr int autosaveSlots = 5;
constexpr uint32_t maxUserMaps = KEY_DATA_USER_MAP_LAST - KEY_DATA_USER_MAP + 1;

// Takes blocks until the end key; false when a block cannot be stored or none comes in time.
bool takeBlocks(ShareDataClient& client, uint32_t userMapCount) {
    const uint32_t idleLimit = idleLimitMilliseconds();
    KeyType lastKey = KEY_DATA_INIT;
    Sleep(ShareDataClient::pollMilliseconds);
    uint32_t idle = 1;
    for (;;) {
        const KeyType key = client.readWord(saveKeyOffset);
        if (key == KEY_DATA_END)
            return true;
        if (key != lastKey) {
            const uint32_t length = client.readWord(saveLengthOffset);
            if (length > maxBlockLength) {
                SAVELOG << "ERROR! Block [" << blockName(key) << "] length " << length
                        << " does not fit the shared memory";
                return false;
            }
            if (!takeBlock(key, client.bytes(saveDataOffset), length, userMapCount))
                return false;
            SAVELOG << "KEY PROCESSED: " << key;
            client.signalProcess();
            lastKey = key;
            idle = 0;
        }
        Sleep(ShareDataClient::pollMilliseconds);
        ++idle;
        if (uint64_t(idle) * ShareDataClient::pollMilliseconds >= idleLimit) {
            SAVELOG << "ERROR! Timeout";
            return false;
        }
    }
}

// Compresses the eight large blocks, one thread each, straight into the writer's fields.
void compressBlocks(SaveWriter& writer) {
    static const KeyType keys[SaveWriter::blockCount] = {
        KEY_DATA_LEVEL,   KEY_DATA_FISHES,   KEY_DATA_ROADS,    KEY_DATA_STONE_ROADS,
        KEY_DATA_HEIGHTS, KEY_DATA_TEXTURES, KEY_DATA_USER_MAP, KEY_DATA_STATISTICS};
    QNL::MicroTimer timer;
    {
        JoiningThreads threads;
        for (int block = 0; block < SaveWriter::blockCount; ++block) {
            SaveBlockEntry& entry = writer.entry(SaveWriter::Block(block));
            threads.start([&writer, &entry, block] {
                compressBlockJob(keys[block], entry.unpackedSize, entry.storedSize, writer.dataRefs[block],
                                 writer.results[block]);
            });
        }
    }
    SAVELOG << "COMPRESS DATA TIME " << static_cast<double>(timer.elapsed()) / 1000000.0;
}

// Everything after the channel is open. False for any failure.
bool saveRun(ShareDataClient& client, std::string name, uint32_t landSize, uint32_t userMapCount) {
    if (isUnsafeSaveName(name)) {
        SAVELOG << "ERROR! Bad save name: " << name;
        return false;
    }
    if (userMapCount > maxUserMaps) {
        SAVELOG << "ERROR! User map count " << userMapCount << " is more than a save holds (" << maxUserMaps
                << ")";
        return false;
    }
    if (!takeBlocks(client, userMapCount))
        return false;

    BlockBuffer& picture = getBlockBuffer(KEY_DATA_PICTURE);
    BlockBuffer& info = getBlockBuffer(KEY_DATA_INFO);
    if (name.empty())
        name = chooseAutosaveName();
    const std::string temporaryPath = savePath(name, true);
    removeFileIfExists(temporaryPath);

    SaveWriter writer(temporaryPath, info.data(), picture.data(), picture.size());
    writer.header.infoSize = info.size();
    writer.header.landSize = landSize;
    compressBlocks(writer);

    bool placed = false;
    if (writer.write()) {
        // One rename puts the whole file in place once it is on the disk: at no moment is
        // there no save, or half a one, not even after a power loss.
        placed = MoveFileExA(temporaryPath.c_str(), finalSavePath(name).c_str(),
                             MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
        if (!placed) {
            SAVELOG << "ERROR! Can't put save file in place (error " << GetLastError() << ")";
            removeFileIfExists(temporaryPath);
        }
    }
    // The game counts the next process event as a finished save: tell it first that this one failed.
    if (!placed)
        client.signalTerminate();
    client.signalProcess();
    return placed;
}

} // namespace

bool writeSaveFile(const std::string& name, uint32_t landSize, uint32_t userMapCount) {
    SAVELOG << "START SAVE";
    ShareDataClient client;
    if (!client.open(mappingName, processEventName, terminateEventName)) {
        SAVELOG << "ERROR! " << client.error;
        return false;
    }
    bool saved = false;
    try {
        saved = saveRun(client, name, landSize, userMapCount);
    } catch (...) {
        client.signalTerminate();
        throw;
    }
    if (!saved)
        client.signalTerminate();
    return saved;
}

bool takeBlock(KeyType key, const uint8_t* bytes, uint32_t length, uint32_t userMapCount) {
    if (key >= KEY_DATA_USER_MAP && key <= KEY_DATA_USER_MAP_LAST) {
        if (userMapCount == 0)
            return true;
        BlockBuffer& maps = getBlockBuffer(KEY_DATA_USER_MAP);
        if (key == KEY_DATA_USER_MAP) {
            const uint64_t total = uint64_t(length) * userMapCount;
            if (total > UINT32_MAX) {
                SAVELOG << "ERROR! Buffer [" << maps.name() << "] Can't create "
                        << "array"
                        << " with size: " << total;
                return false;
            }
            if (!maps.create(static_cast<uint32_t>(total)))
                return false;
            // A map that never comes is written as zeros, never as memory left from before.
            std::memset(maps.data(), 0, maps.size());
        }
        return maps.copy(bytes, length, length * (key - KEY_DATA_USER_MAP));
    }
    BlockBuffer& buffer = getBlockBuffer(key);
    return buffer.create(length) && buffer.copy(bytes, length, 0);
}

std::string savePath(const std::string& name, bool temporary) {
    if (name.empty())
        return std::string();
    return "save//" + name + (temporary ? ".lvltmp" : ".lvl");
}

std::string finalSavePath(const std::string& name) {
    const std::string path = savePath(name, false);
    std::error_code error;
    if (path.empty() || fs::exists(path, error))
        return path;
    for (fs::directory_iterator it("save", error), end; !error && it != end; it.increment(error)) {
        const std::string fileName = it->path().filename().string();
        if (fileName.size() != name.size() + 4 || fileName.compare(0, name.size(), name) != 0 ||
            fileName[name.size()] != '.')
            continue;
        std::string extension = fileName.substr(name.size() + 1);
        for (char& c : extension)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (extension == "lvl" && it->is_regular_file(error))
            return "save//" + fileName;
    }
    return path;
}

std::string chooseAutosaveName() {
    fs::file_time_type oldest = fs::file_time_type::clock::now();
    std::string chosen;
    for (int slot = 1; slot <= autosaveSlots; ++slot) {
        const std::string candidate = "autosave" + std::to_string(slot);
        const std::string path = savePath(candidate, false);
        if (!fs::exists(path))
            return candidate;
        const fs::file_time_type written = fs::last_write_time(path);
        if (written < oldest) {
            oldest = written;
            chosen = candidate;
        }
    }
    return chosen;
}

void removeFileIfExists(const std::string& path) {
    if (!path.empty() && fs::exists(fs::symlink_status(path)))
        fs::remove(path);
}

void logStreamState(const std::ios& stream) {
    SAVELOG << " good()=" << (stream.good() ? 1 : 0) << " eof()=" << (stream.eof() ? 1 : 0)
            << " fail()=" << (stream.fail() ? 1 : 0) << " bad()=" << (stream.bad() ? 1 : 0);
}

bool isUnsafeSaveName(const std::string& name) {
    return name.find_first_of("/\\") != std::string::npos || name.find('\0') != std::string::npos;
}
