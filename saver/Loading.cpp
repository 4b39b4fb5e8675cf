#include "saver/Loading.h"

#include "saver/BlockRegistry.h"
#include "saver/JoiningThreads.h"
#include "saver/SaveLog.h"
#include "saver/ShareDataClient.h"
#include "saver/TestHooks.h"

#include <engine/core/MicroTimer.h>

#include <plat/win.h>

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <set>

namespace {

using namespace SaverLink;
constexpr uint32_t maxServedLength = mappingSize - loadDataOffset;

const KeyType loaderKeys[] = {KEY_DATA_INFO,          KEY_DATA_LEVEL,          KEY_DATA_FISHES,
                              KEY_DATA_ROADS,         KEY_DATA_STONE_ROADS,    KEY_DATA_HEIGHTS,
                              KEY_DATA_TEXTURES,      KEY_DATA_USER_MAP,       KEY_DATA_ORE_DEPOSITS,
                              KEY_DATA_CLAY_DEPOSITS, KEY_DATA_STONE_DEPOSITS, KEY_DATA_HEADER,
                              KEY_DATA_STATISTICS};

// readyKeys with its lock and condition. A loader that ends without a block puts its key
// into endedEmpty instead, so a request for it fails at once instead of waiting for ever.
struct ReadyKeys {
    std::mutex lock;
    std::condition_variable changed;
    std::set<KeyType> ready;
    std::set<KeyType> endedEmpty;
};

ReadyKeys& readyKeys() {
    static ReadyKeys keys;
    return keys;
}

std::mutex& fileLock() {
    static std::mutex lock;
    return lock;
}

bool hasLoader(KeyType key) {
    for (KeyType loaderKey : loaderKeys)
        if (loaderKey == key)
            return true;
    return false;
}

// Places a ready block in the mapping. Holds the ready lock from the end of its wait until
// the block has been copied.
bool shareBlock(KeyType key, ShareDataClient& client) {
    std::unique_lock<std::mutex> guard(readyKeys().lock);
    if (!hasLoader(key)) {
        SAVELOG << "ERROR! Load data [" << key << "] unknown block type!";
    } else {
        readyKeys().changed.wait(guard, [key] {
            return readyKeys().ready.count(key) != 0 || readyKeys().endedEmpty.count(key) != 0;
        });
    }
    SAVELOG << "Share start[" << key << "]";
    BlockBuffer& buffer = getBlockBuffer(key);
    if (buffer.size() == 0) {
        SAVELOG << "ERROR! Buffer is NULL for key [" << key << "]";
        return false;
    }
    if (buffer.state() == BlockBuffer::failed) {
        SAVELOG << "ERROR! Buffer have bad status";
        return false;
    }
    if (buffer.size() > maxServedLength) {
        SAVELOG << "ERROR! Transfer buffer is too small";
        return false;
    }
    std::memcpy(client.bytes(loadDataOffset), buffer.data(), buffer.size());
    client.writeWord(loadLengthOffset, buffer.size());
    SAVELOG << "Share end [" << key << ", " << buffer.name() << "], copy data with size: " << buffer.size();
    return true;
}

// Serves requests until the end key; false for a failed request or when none comes in time.
bool serveRequests(ShareDataClient& client) {
    const uint32_t idleLimit = idleLimitMilliseconds();
    KeyType lastKey = KEY_DATA_INIT;
    uint32_t idle = 0;
    for (;;) {
        Sleep(ShareDataClient::pollMilliseconds);
        ++idle;
        if (uint64_t(idle) * ShareDataClient::pollMilliseconds >= idleLimit) {
            SAVELOG << "ERROR! Timeout";
            return false;
        }
        const KeyType key = client.readWord(loadRequestOffset);
        if (key == KEY_DATA_END)
            return true;
        if (key == lastKey)
            continue;
        if (!shareBlock(key, client))
            return false;
        client.signalProcess();
        lastKey = key;
        idle = 0;
        SAVELOG << "KEY PROCESSED: " << key;
    }
}

bool tooBig(KeyType key, uint32_t unpacked) {
    if (unpacked <= mappingSize)
        return false;
    SAVELOG << "ERROR! Load data [" << key << "] have too big size " << unpacked;
    return true;
}

// Everything after the channel is open. False for any failure; failures after the header
// answer signal the terminate event at once.
bool loadRun(ShareDataClient& client, const std::string& path) {
    SaveFile file;
    file.stream.open(path, std::ios::in | std::ios::binary);
    if (!file.stream.is_open()) {
        client.signalTerminate();
        SAVELOG << "ERROR! Can't open file";
        return false;
    }
    SaveFileHeader header;
    header.init();
    if (!header.read(file.stream)) {
        client.signalTerminate();
        SAVELOG << "ERROR! Can't read header";
        return false;
    }
    file.stream.clear();
    file.stream.seekg(0, std::ios::end);
    file.length = static_cast<uint64_t>(static_cast<int64_t>(file.stream.tellg()));

    client.writeWord(loadVersionOffset, header.version);
    client.writeWord(loadLandSizeOffset, header.landSize);
    client.writeWord(loadRequestOffset, 0);
    client.signalProcess();

    bool result = false;
    {
        JoiningThreads loaders;
        for (KeyType key : loaderKeys)
            loaders.start([key, &file, &header] { loadBlockJob(key, file, header); });
        result = serveRequests(client);
        if (!result)
            client.signalTerminate();
    }
    file.stream.close();
    return result;
}

} // namespace

bool blockLocation(KeyType key, const SaveFileHeader& header, BlockLocation& location) {
    auto fromEntry = [&location](const SaveBlockEntry& entry) {
        location = {entry.offset, entry.storedSize, entry.unpackedSize};
        return true;
    };
    switch (key) {
    case KEY_DATA_INFO:
        location = {header.infoOffset, 0, header.infoSize};
        return true;
    case KEY_DATA_LEVEL:
        return fromEntry(header.level);
    case KEY_DATA_FISHES:
        return fromEntry(header.fishes);
    case KEY_DATA_ROADS:
        return fromEntry(header.roads);
    case KEY_DATA_STONE_ROADS:
        return fromEntry(header.stoneRoads);
    case KEY_DATA_HEIGHTS:
        return fromEntry(header.heights);
    case KEY_DATA_TEXTURES:
        return fromEntry(header.textures);
    case KEY_DATA_USER_MAP:
        return fromEntry(header.userMaps);
    case KEY_DATA_ORE_DEPOSITS:
        return fromEntry(header.oreDeposits);
    case KEY_DATA_CLAY_DEPOSITS:
        return fromEntry(header.clayDeposits);
    case KEY_DATA_STONE_DEPOSITS:
        return fromEntry(header.stoneDeposits);
    case KEY_DATA_HEADER:
        location = {0, 0, SaveFileHeader::size};
        return true;
    case KEY_DATA_STATISTICS:
        return fromEntry(header.statistics);
    default:
        break;
    }
    SAVELOG << "ERROR! Load data [" << key << "] unknown block type!";
    return false;
}

bool loadSaveFile(const std::string& path) {
    SAVELOG << "START LOAD";
    ShareDataClient client;
    if (!client.open(mappingName, processEventName, terminateEventName)) {
        SAVELOG << "ERROR! " << client.error;
        return false;
    }
    bool loaded = false;
    try {
        loaded = loadRun(client, path);
    } catch (...) {
        client.signalTerminate();
        throw;
    }
    return loaded;
}

void loadBlockJob(KeyType key, SaveFile& file, const SaveFileHeader& header) {
    QNL::MicroTimer timer;
    std::unique_ptr<BlockBuffer> stored = copyBlockFromFile(key, file, header);
    if (!stored) {
        SAVELOG << "ERROR! CAN'T COPY DATA: " << key;
        std::lock_guard<std::mutex> guard(readyKeys().lock);
        readyKeys().endedEmpty.insert(key);
        readyKeys().changed.notify_all();
        return;
    }
    decodeBlock(key, *stored, header);
    std::lock_guard<std::mutex> guard(readyKeys().lock);
    readyKeys().ready.insert(key);
    SAVELOG << "NOTIFY LOAD DATA: " << key;
    readyKeys().changed.notify_all();
    SAVELOG << "LOAD DATA (" << key << ") TIME " << static_cast<double>(timer.elapsed()) / 1000000.0;
    stored.reset();
}

std::unique_ptr<BlockBuffer> copyBlockFromFile(KeyType key, SaveFile& file, const SaveFileHeader& header) {
    SAVELOG << "Copy [" << key << "]";
    BlockLocation location;
    if (!blockLocation(key, header, location)) {
        SAVELOG << "ERROR! Copy data [" << key << "] unknown block type!";
        return nullptr;
    }
    if (location.unpacked == 0 || tooBig(key, location.unpacked))
        return nullptr;

    // The stored bytes must lie inside the file: a damaged length reads nothing beyond it.
    const uint32_t toRead = location.stored != 0 ? location.stored : location.unpacked;
    if (key != KEY_DATA_HEADER && uint64_t(location.offset) + toRead > file.length) {
        SAVELOG << "ERROR! Load data [" << key << "] stored length " << toRead << " at offset "
                << location.offset << " is past the end of the file (" << file.length << ")";
        return nullptr;
    }

    auto buffer = std::make_unique<BlockBuffer>(blockName(key));
    bool filled = false;
    {
        std::lock_guard<std::mutex> guard(fileLock());
        file.stream.clear();
        file.stream.seekg(location.offset, std::ios::beg);
        if (buffer->create(location.unpacked)) {
            if (key == KEY_DATA_HEADER)
                filled = buffer->copy(reinterpret_cast<const uint8_t*>(&header), SaveFileHeader::size, 0);
            else
                filled = buffer->read(file.stream, toRead) && file.stream.gcount() == std::streamsize(toRead);
        }
    }
    if (!filled)
        return nullptr;
    return buffer;
}

bool decodeBlock(KeyType key, const BlockBuffer& stored, const SaveFileHeader& header) {
    SAVELOG << "Load [" << key << "]";
    BlockLocation location;
    if (!blockLocation(key, header, location)) {
        SAVELOG << "ERROR! Load data [" << key << "] unknown block type!";
        return false;
    }
    if (location.unpacked == 0)
        return true;
    if (tooBig(key, location.unpacked))
        return false;
    BlockBuffer& buffer = getBlockBuffer(key);
    if (!buffer.create(location.unpacked))
        return false;
    if (key == KEY_DATA_HEADER || location.stored == 0)
        return buffer.copy(stored.data(), location.unpacked, 0);
    return buffer.decompress(stored.data(), location.stored, location.unpacked);
}
