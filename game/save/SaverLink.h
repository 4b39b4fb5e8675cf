// The save-writer link: the names of its shared memory and events, and the layout of the
// mapping. The game and the save writer both build with this header.
#pragma once

#include <cstddef>
#include <cstdint>

namespace SaverLink {

inline constexpr uint32_t mappingSize = 58720256; // 0x3800000, 56 MiB, created by the game
inline const wchar_t* const mappingName = L"SaverSharedMemory";
inline const wchar_t* const processEventName = L"S_SHARE_EVENT_PROCESS";
inline const wchar_t* const terminateEventName = L"S_SHARE_EVENT_TERMINATE";

// A save: the game places a block as its key, its length and its bytes.
inline constexpr size_t saveKeyOffset = 0;
inline constexpr size_t saveLengthOffset = 4;
inline constexpr size_t saveDataOffset = 8;

// A load: the writer answers the file's version and land size; the game asks for a block
// by key in the request word, and the writer places its length and bytes.
inline constexpr size_t loadVersionOffset = 0;
inline constexpr size_t loadLandSizeOffset = 4;
inline constexpr size_t loadRequestOffset = 8;
inline constexpr size_t loadLengthOffset = 12;
inline constexpr size_t loadDataOffset = 16;

} // namespace SaverLink
