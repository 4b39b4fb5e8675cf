// Graphics: the shader factories with their compiled-shader cache. A request is looked up
// by its two CRC sums before compiling and by its bytecode after, so one shader is never
// compiled twice nor kept twice. A sum match counts only when text, entry and profile are
// equal too, so a colliding checksum never hands out another program.
#include "engine/render/Graphics.h"

#include "engine/core/Log.h"
#include "engine/material/ShaderPool.h"

#include <new>
#include <utility>

namespace QNL {

namespace {

// The stage lock is held for the whole request, compilation included; make builds and
// compiles a new shader of the stage. identicalLine writes the bytecode-sharing line.
template <class T, class Make, class IdenticalLine>
RefPtr<T> createCachedShader(ResourceManager<T>& registry, std::mutex& stageMutex, const std::string& source,
                             const std::string& name, const std::string& entry, const std::string& profile,
                             Make&& make, IdenticalLine&& identicalLine) {
    std::lock_guard<std::mutex> stage(stageMutex);
    const uint32_t crc1 = shaderSourceCrc(source);
    const uint32_t crc2 = shaderEntryCrc(entry.c_str(), profile.c_str());
    RefPtr<T> cached = registry.find([&](const T& shader) {
        return shader.crc1 == crc1 && shader.crc2 == crc2 && shader.source == source && shader.entry == entry &&
               shader.profile == profile;
    });
    if (cached) {
        QLOG(0) << "shader [" << name << ", " << entry << ", profile=" << profile << "] found in cache by CRC summs";
        return cached;
    }
    T* built = make();
    if (!built)
        return RefPtr<T>();
    RefPtr<T> made(built);
    if (made->result < 0 || !made->get())
        return RefPtr<T>();
    RefPtr<T> identical = registry.find([&](const T& shader) { return made->isBinaryIdentical(shader); });
    if (identical) {
        identicalLine(*made, *identical);
        return identical;
    }
    RefPtr<T> registered = registry.add(made.get());
    return registered;
}

// Builds the object in a cell of the shader pool; null when no cell can be had. A
// constructor that throws gives the cell back.
template <class T, class... Args> T* inShaderCell(Args&&... args) {
    void* cell = ShaderPool::allocate();
    if (!cell)
        return nullptr;
    try {
        return new (cell) T(std::forward<Args>(args)...);
    } catch (...) {
        ShaderPool::release(cell);
        throw;
    }
}

template <class T> T* compiledShader(ID3D11Device* device, const std::string& source, const std::string& name,
                                     const std::string& entry, const std::string& profile) {
    T* shader = inShaderCell<T>(source, name, entry, profile);
    if (!shader)
        return nullptr;
    shader->device = device;
    shader->compile();
    return shader;
}

void logSharedBytecode(const Shader&, const Shader&) {
    QLOG(0) << "shader is binary identical to other shader - use cached copy";
}

} // namespace

RefPtr<PixelShader> Graphics::CreatePixelShader(const std::string& source, const std::string& name,
                                                const char* entry, const char* profile) {
    static std::mutex stageMutex;
    return createCachedShader(
        pixelShaders, stageMutex, source, name, entry, profile,
        [&] { return compiledShader<PixelShader>(d3dDevice, source, name, entry, profile); },
        [](const Shader& made, const Shader& registered) {
            QLOG(0) << "shader [" << made.name << "] is binary identical to [" << registered.name
                    << "] - use cached copy";
        });
}

RefPtr<VertexShader> Graphics::CreateVertexShader(const std::string& source, const std::string& name,
                                                  const char* entry, const char* profile) {
    static std::mutex stageMutex;
    return createCachedShader(
        vertexShaders, stageMutex, source, name, entry, profile,
        [&] { return inShaderCell<VertexShader>(d3dDevice, source, name, std::string(entry), std::string(profile)); }, logSharedBytecode);
}

RefPtr<GeometryShader> Graphics::CreateGeometryShader(const std::string& source, const std::string& name,
                                                      const char* entry, const char* profile) {
    static std::mutex stageMutex;
    {
        std::lock_guard<std::mutex> stage(stageMutex);
        if (source.find(entry) == std::string::npos)
            return RefPtr<GeometryShader>();
    }
    return createCachedShader(
        geometryShaders, stageMutex, source, name, entry, profile,
        [&] { return compiledShader<GeometryShader>(d3dDevice, source, name, entry, profile); }, logSharedBytecode);
}

RefPtr<HullShader> Graphics::CreateHullShader(const std::string& source, const std::string& name, const char* entry,
                                              const char* profile) {
    static std::mutex stageMutex;
    return createCachedShader(
        hullShaders, stageMutex, source, name, entry, profile,
        [&] { return compiledShader<HullShader>(d3dDevice, source, name, entry, profile); }, logSharedBytecode);
}

RefPtr<DomainShader> Graphics::CreateDomainShader(const std::string& source, const std::string& name) {
    static std::mutex stageMutex;
    const std::string entry = "ds_main";
    const std::string profile = "ds_5_0";
    return createCachedShader(
        domainShaders, stageMutex, source, name, entry, profile,
        [&] { return compiledShader<DomainShader>(d3dDevice, source, name, entry, profile); }, logSharedBytecode);
}

RefPtr<ComputeShader> Graphics::CreateComputeShader(const std::string& source, const std::string& name,
                                                    const char* entry, const char* profile) {
    static std::mutex stageMutex;
    return createCachedShader(
        computeShaders, stageMutex, source, name, entry, profile,
        [&] { return compiledShader<ComputeShader>(d3dDevice, source, name, entry, profile); }, logSharedBytecode);
}

} // namespace QNL
