// The save writer's side of the shared-memory channel: it opens the mapping and the two
// events that the game created, and sets the events; it never waits on them.
#pragma once

#include <engine/core/ShareData.h>
#include <game/save/SaverLink.h>

#include <cstddef>
#include <cstdint>
#include <string>


class ShareDataClient : public QNL::ShareData {
public:
    // How long the writer's loops sleep between two looks at the channel.
    static constexpr uint32_t pollMilliseconds = 10;

    // Sets the process event, then the terminate event, so a game that still waits learns
    // that this side has closed; then the channel is closed.
    ~ShareDataClient() override;

    // Opens the process event, the terminate event and the mapping by name and maps
    // SaverLink::mappingSize bytes of it (a smaller mapping fails). False with the error text
    // set at the first step that fails.
    bool open(const std::wstring& mappingName, const std::wstring& processEventName,
              const std::wstring& terminateEventName);

    // Words of the mapping, read and written so that the bytes in front of a word are seen
    // by the other side before the word itself.
    uint32_t readWord(size_t offset) const;
    void writeWord(size_t offset, uint32_t value);
    uint8_t* bytes(size_t offset) { return static_cast<uint8_t*>(view) + offset; }

    void signalProcess();
    void signalTerminate();
};
