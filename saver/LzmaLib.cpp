#include "saver/LzmaLib.h"

extern "C" {
#include <LzmaDec.h>
#include <LzmaEnc.h>
}

#include <cstdlib>

namespace {

void* allocate(void*, size_t size) {
    return size == 0 ? nullptr : std::malloc(size);
}
void release(void*, void* address) {
    std::free(address);
}

ISzAlloc heapAlloc = {allocate, release};

} // namespace

int LzmaCompress(unsigned char* dest, size_t* destLen, const unsigned char* src, size_t srcLen,
                 unsigned char* outProps, size_t* outPropsSize, int level, unsigned dictSize, int lc, int lp,
                 int pb, int fb, int numThreads) {
    CLzmaEncProps props;
    LzmaEncProps_Init(&props);
    props.level = level;
    props.dictSize = dictSize;
    props.lc = lc;
    props.lp = lp;
    props.pb = pb;
    props.fb = fb;
    props.numThreads = numThreads;
    SizeT streamLen = *destLen;
    SizeT propsLen = *outPropsSize;
    SRes result = LzmaEncode(dest, &streamLen, src, srcLen, &props, outProps, &propsLen, 0, nullptr,
                             &heapAlloc, &heapAlloc);
    *destLen = streamLen;
    *outPropsSize = propsLen;
    return result;
}

int LzmaUncompress(unsigned char* dest, size_t* destLen, const unsigned char* src, size_t* srcLen,
                   const unsigned char* props, size_t propsSize) {
    SizeT wanted = *destLen;
    SizeT available = *srcLen;
    SizeT written = wanted;
    SizeT read = available;
    ELzmaStatus status = LZMA_STATUS_NOT_SPECIFIED;
    SRes result = LzmaDecode(dest, &written, src, &read, props, static_cast<unsigned>(propsSize),
                             LZMA_FINISH_END, &status, &heapAlloc);
    *destLen = written;
    *srcLen = read;
    if (result != SZ_OK)
        return result;
    if (written != wanted)
        return SZ_ERROR_INPUT_EOF;
    if (status != LZMA_STATUS_MAYBE_FINISHED_WITHOUT_MARK && status != LZMA_STATUS_FINISHED_WITH_MARK)
        return SZ_ERROR_DATA;
    if (read != available)
        return SZ_ERROR_DATA;
    return SZ_OK;
}
