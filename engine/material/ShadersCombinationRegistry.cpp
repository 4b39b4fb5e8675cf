#include "engine/material/ShadersCombinationRegistry.h"

#include "engine/core/Log.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <tuple>

namespace QNL {

namespace {

auto combinationKey(const ShadersCombination& c) {
    auto id = [](const void* shader) { return reinterpret_cast<uintptr_t>(shader); };
    return std::make_tuple(c.alphaClip, id(c.domainShader.get()), id(c.hullShader.get()),
                           id(c.geometryShader.get()), id(c.pixelShader.get()), id(c.vertexShader.get()));
}

bool combinationSameShaders(const ShadersCombination& a, const ShadersCombination& b) {
    return a.domainShader == b.domainShader && a.hullShader == b.hullShader &&
           a.geometryShader == b.geometryShader && a.pixelShader == b.pixelShader &&
           a.vertexShader == b.vertexShader;
}

std::string combinationShaderText(const Shader* shader) {
    return shader ? shader->getDescription() : std::string("NULL");
}

} // namespace

ShadersCombinationRegistry& ShadersCombinationRegistry::instance() {
    static ShadersCombinationRegistry* registry = new ShadersCombinationRegistry();
    return *registry;
}

uint32_t ShadersCombinationRegistry::size() {
    std::lock_guard<std::mutex> guard(lock_);
    return count_;
}

const ShadersCombination& ShadersCombinationRegistry::registerCombination(const PassShaderSet& pass) {
    ShadersCombination key;
    key.alphaClip = pass.pixelShader && pass.pixelShader->alphaClip ? 1u : 0u;
    key.hullShader = pass.hullShader;
    key.domainShader = pass.domainShader;
    key.geometryShader = pass.geometryShader;
    key.vertexShader = pass.vertexShader;
    key.pixelShader = pass.pixelShader;

    static const ShadersCombination refused;
    const ShadersCombination* result = &refused;
    {
        std::lock_guard<std::mutex> guard(lock_);
        const auto keyOrder = combinationKey(key);
        uint32_t* end = order_ + count_;
        uint32_t* at = std::lower_bound(order_, end, keyOrder, [this](uint32_t index, const auto& wanted) {
            return combinationKey(entries_[index]) < wanted;
        });
        if (at != end && combinationSameShaders(entries_[*at], key)) {
            result = &entries_[*at];
        } else if (count_ == capacity) {
            QLOG(2) << "ShadersCombinationRegistry is full (" << capacity << " combinations); not added";
        } else {
            if (getLogLevel() == 0) {
                LogLine("Material", __LINE__).stream()
                    << "Added new ShadersCombination(<" << combinationShaderText(key.vertexShader.get())
                    << ">, <" << combinationShaderText(key.pixelShader.get()) << ">, <"
                    << combinationShaderText(key.geometryShader.get()) << ">, <"
                    << combinationShaderText(key.domainShader.get()) << ">, <"
                    << combinationShaderText(key.hullShader.get()) << ">) idx = " << count_;
            }
            entries_[count_] = key;
            std::copy_backward(at, end, end + 1);
            *at = count_;
            result = &entries_[count_];
            ++count_;
        }
    }
    return *result;
}

} // namespace QNL
