// The include handler of every shader compile: an include name resolves to "shaders/" +
// the name in the engine's file system, whatever file includes it. Files read are kept for
// the life of the process and served from memory; a missing or empty file, or a name with a
// ".." component, is refused and not kept. Open is serialised by the handler's mutex.
#pragma once

#include "engine/core/FileData.h"
#include "engine/core/TheSingleton.h"

#include <plat/d3dcompiler.h>

#include <map>
#include <mutex>
#include <string>

namespace QNL {

class ShaderIncludes : public TheSingleton<ShaderIncludes>, public ID3DInclude {
public:
    // The one handler; made once even when the first compiles start together.
    static ShaderIncludes& handler();

    HRESULT Open(D3D_INCLUDE_TYPE type, LPCSTR fileName, const void* parentData, const void** data,
                 UINT* bytes) override;
    // Does nothing: the bytes stay in the cache.
    HRESULT Close(const void* data) override;

    // Names read and kept so far.
    size_t cachedCount();

private:
    friend class TheSingleton<ShaderIncludes>;
    ShaderIncludes() = default;

    std::mutex mutex_;
    std::map<std::string, FileData> cache_;
};

} // namespace QNL
