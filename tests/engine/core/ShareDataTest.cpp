#include <engine/core/ShareData.h>

#include <plat/win.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

constexpr uint32_t saverBytes = 0x3800000;
const std::wstring mappingName = L"SaverSharedMemory";
const std::wstring processName = L"S_SHARE_EVENT_PROCESS";
const std::wstring terminationName = L"S_SHARE_EVENT_TERMINATE";

// Named objects alive in this test's IPC folder (the wake-up word of the namespace left out).
int namedObjects() {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(std::getenv("BRK_IPC_DIR")))
        count += entry.path().extension() != ".bell";
    return count;
}

TEST(ShareData, CreateMakesTheChannelWithTheWholeMappingWritable) {
    QNL::ShareData channel;
    ASSERT_TRUE(channel.create(saverBytes, mappingName, processName, terminationName)) << channel.error;
    EXPECT_TRUE(channel.error.empty());
    ASSERT_NE(channel.view, nullptr);
    auto* bytes = static_cast<uint8_t*>(channel.view);
    bytes[0] = 1;
    bytes[saverBytes - 1] = 2;

    // What a peer opening the names sees.
    HANDLE mapping = OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, mappingName.c_str());
    ASSERT_NE(mapping, nullptr);
    auto* peerView = static_cast<uint8_t*>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    ASSERT_NE(peerView, nullptr);
    EXPECT_EQ(peerView[0], 1);
    EXPECT_EQ(peerView[saverBytes - 1], 2);
    HANDLE process = OpenEventW(EVENT_ALL_ACCESS, FALSE, processName.c_str());
    ASSERT_NE(process, nullptr);
    SetEvent(process);
    EXPECT_EQ(channel.wait(0), 0);
    UnmapViewOfFile(peerView);
    CloseHandle(mapping);
    CloseHandle(process);
}

TEST(ShareData, SecondChannelOnALiveProcessEventIsRefused) {
    HANDLE holder = CreateEventW(nullptr, FALSE, FALSE, processName.c_str());
    ASSERT_NE(holder, nullptr);
    {
        QNL::ShareData channel;
        EXPECT_FALSE(channel.create(saverBytes, mappingName, processName, terminationName));
        EXPECT_EQ(channel.error, "Function: Application process event already started");
        EXPECT_NE(channel.processEvent, nullptr) << "the handle stays open";
        EXPECT_EQ(channel.terminationEvent, nullptr);
        EXPECT_EQ(channel.mapping, nullptr);
        EXPECT_EQ(channel.view, nullptr);
    }
    // The refused channel closed its handle; the holder's event is still there.
    EXPECT_EQ(namedObjects(), 1);
    CloseHandle(holder);
    EXPECT_EQ(namedObjects(), 0);

    // Two live channels: the second is refused too.
    QNL::ShareData first, second;
    ASSERT_TRUE(first.create(4096, mappingName, processName, terminationName)) << first.error;
    EXPECT_FALSE(second.create(4096, mappingName, processName, terminationName));
    EXPECT_EQ(second.error, "Function: Application process event already started");
}

TEST(ShareData, AnExistingSmallerMappingOfTheNameIsRefused) {
    HANDLE leftover =
        CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 65536, mappingName.c_str());
    ASSERT_NE(leftover, nullptr);
    {
        QNL::ShareData channel;
        EXPECT_FALSE(channel.create(saverBytes, mappingName, processName, terminationName));
        EXPECT_EQ(channel.error, "Function: MapViewOfFile, error: 87");
        EXPECT_NE(channel.mapping, nullptr) << "the handle stays open";
        EXPECT_EQ(channel.view, nullptr);
    }
    // One of the size asked for, or larger, is used.
    QNL::ShareData channel;
    ASSERT_TRUE(channel.create(65536, mappingName, processName, terminationName)) << channel.error;
    static_cast<uint8_t*>(channel.view)[65535] = 1;
    CloseHandle(leftover);
}

TEST(ShareData, WaitGivesTerminationBeforeProcessAndTimesOut) {
    QNL::ShareData channel;
    ASSERT_TRUE(channel.create(4096, mappingName, processName, terminationName)) << channel.error;
    EXPECT_EQ(channel.wait(0), 3);
    SetEvent(channel.processEvent);
    SetEvent(channel.terminationEvent);
    EXPECT_EQ(channel.wait(0), 1);
    EXPECT_EQ(channel.wait(0), 0);
    EXPECT_EQ(channel.wait(0), 3);
    SetEvent(channel.terminationEvent);
    EXPECT_EQ(channel.wait(INFINITE), 1);
}

TEST(ShareData, ATerminationLeftSetByTheClosingPeerOfTheLastChannelDoesNotEndTheNewOne) {
    HANDLE closingPeer = nullptr;
    {
        QNL::ShareData last;
        ASSERT_TRUE(last.create(4096, mappingName, processName, terminationName)) << last.error;
        closingPeer = OpenEventW(EVENT_ALL_ACCESS, FALSE, terminationName.c_str());
        ASSERT_NE(closingPeer, nullptr);
        SetEvent(closingPeer);
    }
    QNL::ShareData next;
    ASSERT_TRUE(next.create(4096, mappingName, processName, terminationName)) << next.error;
    EXPECT_EQ(next.wait(0), 3);
    SetEvent(closingPeer);
    EXPECT_EQ(next.wait(0), 1) << "the event is still the one the peers share";
    CloseHandle(closingPeer);
}

TEST(ShareData, WaitWithoutEventsFails) {
    QNL::ShareData channel;
    EXPECT_EQ(channel.wait(0), 2);
}

TEST(ShareData, FailedStepsReportTheCallAndItsErrorAndCloseWhatWasMade) {
    const std::wstring tooLong(300, L'x');
    struct Case {
        uint32_t size;
        std::wstring mapping, process, termination;
        const char* error;
        bool processMade, terminationMade;
    };
    const Case cases[] = {
        {4096, mappingName, tooLong, terminationName, "Function: CreateEvent process, error: 206", false,
         false},
        {4096, mappingName, processName, tooLong, "Function: CreateEvent termination, error: 206", true,
         false},
        {4096, tooLong, processName, terminationName, "Function: CreateFileMapping, error: 206", true, true},
        {0, mappingName, processName, terminationName, "Function: CreateFileMapping, error: 87", true, true},
    };
    for (const Case& c : cases) {
        {
            QNL::ShareData channel;
            EXPECT_FALSE(channel.create(c.size, c.mapping, c.process, c.termination));
            EXPECT_EQ(channel.error, c.error);
            EXPECT_EQ(channel.processEvent != nullptr, c.processMade) << c.error;
            EXPECT_EQ(channel.terminationEvent != nullptr, c.terminationMade) << c.error;
            EXPECT_EQ(channel.mapping, nullptr);
            EXPECT_EQ(channel.view, nullptr);
            EXPECT_EQ(namedObjects(), int(c.processMade) + int(c.terminationMade)) << c.error;
        }
        EXPECT_EQ(namedObjects(), 0) << c.error;
    }
    // Destroying a channel that never created anything.
    { QNL::ShareData never; }
    EXPECT_EQ(namedObjects(), 0);
}

TEST(ShareData, NamesAreGoneOnceTheChannelIsDestroyed) {
    {
        QNL::ShareData channel;
        ASSERT_TRUE(channel.create(4096, mappingName, processName, terminationName)) << channel.error;
        EXPECT_EQ(namedObjects(), 3);
    }
    // A peer started now finds no process event: error 2.
    SetLastError(0);
    EXPECT_EQ(OpenEventW(EVENT_ALL_ACCESS, FALSE, processName.c_str()), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, mappingName.c_str()), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    // And a new channel starts fresh.
    QNL::ShareData again;
    ASSERT_TRUE(again.create(4096, mappingName, processName, terminationName)) << again.error;
    EXPECT_EQ(again.wait(0), 3);
}

TEST(ShareData, CreateFailureCarriesTheSystemErrorNumber) {
    const std::string folder = std::getenv("BRK_IPC_DIR");
    setenv("BRK_IPC_DIR", (folder + "/missing").c_str(), 1);
    QNL::ShareData channel;
    EXPECT_FALSE(channel.create(4096, mappingName, processName, terminationName));
    setenv("BRK_IPC_DIR", folder.c_str(), 1);
    EXPECT_EQ(channel.error, "Function: CreateEvent process, error: 2");
}

} // namespace
