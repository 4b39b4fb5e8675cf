#include "engine/material/ShaderIncludes.h"

#include "engine/core/FS.h"

#include <algorithm>

namespace QNL {

namespace {

// True when the name has a ".." component, which would reach outside "shaders/".
bool leavesShaderFolder(const std::string& name) {
    size_t start = 0;
    while (start <= name.size()) {
        const size_t end = std::min(name.find_first_of("/\\", start), name.size());
        if (name.compare(start, end - start, "..") == 0)
            return true;
        start = end + 1;
    }
    return false;
}

} // namespace

ShaderIncludes& ShaderIncludes::handler() {
    static std::once_flag made;
    std::call_once(made, [] { getInstance(); });
    return *getInstance();
}

HRESULT ShaderIncludes::Open(D3D_INCLUDE_TYPE, LPCSTR fileName, const void*, const void** data, UINT* bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!fileName || !data || !bytes)
        return E_FAIL;
    auto cached = cache_.find(fileName);
    if (cached == cache_.end()) {
        if (leavesShaderFolder(fileName))
            return E_FAIL;
        const std::string path = std::string("shaders/") + fileName;
        std::wstring widePath;
        for (char c : path)
            widePath += static_cast<wchar_t>(c);
        FileData file = FS::readFile(widePath);
        if (file.size == 0)
            return E_FAIL;
        cached = cache_.emplace(fileName, file).first;
    }
    *data = cached->second.data.get();
    *bytes = cached->second.size;
    return S_OK;
}

HRESULT ShaderIncludes::Close(const void*) {
    return S_OK;
}

size_t ShaderIncludes::cachedCount() {
    std::lock_guard<std::mutex> lock(mutex_);
    return cache_.size();
}

} // namespace QNL
