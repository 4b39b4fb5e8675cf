// The sanitizer defaults of our programs: included once per program, by the file of its main
// (it defines the function the sanitizer's runtime reads before ASAN_OPTIONS, which may set
// them otherwise).
#pragma once

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
// Without the sanitizer's record of dynamic TLS blocks: it takes a block that begins 16 bytes
// into a page for one of an old glibc, whose header the block lacks, and reads the block's own
// heap header in its place as the range to scan; the leak check's thread walk faults there (a
// block of a library loaded later, such as the rasteriser's LLVM, lands so when the heap's
// layout happens to put it there). The blocks are plain heap blocks, reached through each
// thread's own TLS.
extern "C" __attribute__((visibility("default"))) const char* __asan_default_options() {
    return "intercept_tls_get_addr=0";
}
#endif
#endif
