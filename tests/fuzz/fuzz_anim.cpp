// A skeleton or clip archive as the animation manager reads it: each kind tried on the bytes,
// a clip possibly following a skeleton.
#include <plat/anim.h>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ozz::io::MemoryStream stream;
    stream.Write(data, size);
    stream.Seek(0, ozz::io::MemoryStream::kSet);
    ozz::io::IArchive archive(&stream);
    ozz::animation::Skeleton skeleton;
    if (archive.TestTag<ozz::animation::Skeleton>())
        archive >> skeleton;
    ozz::animation::Animation clip;
    if (archive.TestTag<ozz::animation::Animation>())
        archive >> clip;
    return 0;
}
