// One-call LZMA compression and decompression over the LZMA SDK's encoder and decoder.
// The stream carries no end marker; its 5 property bytes travel separately.
#pragma once

#include <cstddef>

// Result codes (the SDK's own numbers).
inline constexpr int LZMA_RESULT_OK = 0;
inline constexpr int LZMA_RESULT_DATA_ERROR = 1;
inline constexpr int LZMA_RESULT_MEM_ERROR = 2;
inline constexpr int LZMA_RESULT_UNSUPPORTED = 4;
inline constexpr int LZMA_RESULT_PARAM_ERROR = 5;
inline constexpr int LZMA_RESULT_INPUT_EOF = 6;
inline constexpr int LZMA_RESULT_OUTPUT_EOF = 7;

inline constexpr size_t LZMA_PROPERTIES_SIZE = 5;

// Compresses srcLen bytes into dest (capacity *destLen; on success *destLen is the stream
// length) and the property bytes into outProps (*outPropsSize must be 5). Every parameter
// given as -1 takes the encoder's default for the level; dictSize 0 does the same.
// Returns LZMA_RESULT_OUTPUT_EOF when the stream does not fit dest.
int LzmaCompress(unsigned char* dest, size_t* destLen, const unsigned char* src, size_t srcLen,
                 unsigned char* outProps, size_t* outPropsSize, int level, unsigned dictSize, int lc, int lp,
                 int pb, int fb, int numThreads);

// Decompresses the stream of *srcLen bytes into dest, which receives exactly *destLen bytes.
// The stream must end where the output ends: a stream that is cut short, runs on, or does
// not finish cleanly at that length is a data error (LZMA_RESULT_DATA_ERROR or
// LZMA_RESULT_INPUT_EOF). On return *destLen and *srcLen hold the bytes written and read.
int LzmaUncompress(unsigned char* dest, size_t* destLen, const unsigned char* src, size_t* srcLen,
                   const unsigned char* props, size_t propsSize);
