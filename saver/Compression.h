// Compression of save blocks: blocks of 500 bytes or more become 5 LZMA property bytes and
// an LZMA stream (no end marker) in place of their data; shorter blocks are stored raw.
#pragma once

#include "saver/BlockBuffer.h"
#include "saver/KeyType.h"

#include <cstdint>

// The LZMA dictionary for a block: a quarter of its size, kept within 4 KiB and 4 MiB.
uint32_t lzmaDictionarySize(uint32_t size);

// Compresses the size bytes at data in place: the 5 property bytes, then a stream of at
// most capacity bytes (capacity + 5 must not exceed size). Returns their length, or 0 with a
// non-zero result code on failure (LZMA_RESULT_OUTPUT_EOF when the stream does not fit).
uint32_t compressLzma(uint8_t* data, uint32_t size, uint32_t capacity, int& result);

// The compression step of one filled block: its stored length, the bytes to write (its own
// data, which then hold the stored form) and the encoder's result code.
void compressBlock(BlockBuffer& buffer, uint32_t size, uint32_t& stored, const uint8_t*& dataRef,
                   int& result);

// Thread body of a save for one block: looks its buffer up, reports its length as unpacked
// and compresses it.
void compressBlockJob(KeyType key, uint32_t& unpacked, uint32_t& stored, const uint8_t*& dataRef,
                      int& result);
