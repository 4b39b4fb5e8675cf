#include "engine/material/Material.h"

#include "engine/core/FS.h"
#include "engine/core/Guarded.h"
#include "engine/core/Log.h"
#include "engine/core/WideToNarrow.h"
#include "engine/material/ShadersCombinationRegistry.h"
#include "engine/render/Graphics.h"
#include "engine/render/RenderDevice.h"

#include <pugixml.hpp>

namespace QNL {

namespace {

uint32_t materialBlockSize() {
    return static_cast<uint32_t>(Material::cellsPerBlock * sizeof(Material));
}

// One 16-bit character per byte: bytes 0x80 to 0xFF become 0xFF80 to 0xFFFF.
std::wstring materialWidenBytes(const FileData& file) {
    std::wstring text;
    text.reserve(file.size);
    for (uint32_t i = 0; i < file.size; ++i) {
        const uint8_t byte = file.data[i];
        text.push_back(static_cast<wchar_t>(byte < 0x80 ? byte : (0xFF00u | byte)));
    }
    return text;
}

} // namespace

FixedObjectPool<> Material::pool(sizeof(Material), materialBlockSize);

Material::Material(RefPtr<MaterialSheme> sheme) : m_sheme(std::move(sheme)) {
    resetTexturesToScheme();
}

Material::~Material() {
    for (PassShaderSet& pass : m_passes)
        pass.clear();
    m_textures.clear();
    m_textures.shrink_to_fit();
    m_sheme.reset();
}

bool Material::Load(bool asyncTextures) {
    bool result = true;
    guardedStep(QNL_HERE, [&] {
        m_sheme.reset();
        m_textures.clear();
        const std::wstring& name = getName();
        if (!FS::fileExists(name)) {
            QLOG(2) << "QNL::Material::Load(" << wideToNarrow(name) << ") FAILED! File not found!";
            result = false;
            return;
        }
        const FileData file = FS::readFile(name);
        if (file.size != 0) {
            pugi::xml_document document;
            pugi::xml_parse_result parsed;
            guardedStep(QNL_HERE, [&] {
                const std::wstring text = materialWidenBytes(file);
                parsed = document.load_buffer(text.data(), text.size() * sizeof(wchar_t), pugi::parse_default,
                                              pugi::encoding_wchar);
            });
            if (parsed.status != pugi::status_ok) {
                QLOG(0) << "Material::Load load XML failed!";
                result = false;
                return;
            }
            guardedStep(QNL_HERE, [&] {
                guardedStep(QNL_HERE, [&] {
                    const std::wstring path = pugi::as_wide(document.child("sheme").attribute("res").value());
                    m_sheme = Graphics::getInstance()->LoadMatSheme(m_flags, path);
                });
                guardedStep(QNL_HERE, [&] {
                    for (const pugi::xml_node texture : document.children("texture")) {
                        const pugi::xml_attribute slotAttribute = texture.attribute("slot");
                        if (!slotAttribute)
                            continue;
                        const int slot = slotAttribute.as_int();
                        if (slot < 0)
                            continue;
                        const std::wstring path = pugi::as_wide(texture.attribute("res").value());
                        RefPtr<Texture> loaded = Graphics::getInstance()->LoadTexture(path, asyncTextures);
                        if (m_sheme && slot < MaterialSheme::textureSlots)
                            m_textures[slot] = loaded;
                    }
                });
            });
        }
        if (!m_sheme) {
            QLOG(2) << "QNL::Material::Load() m_sheme.get()==NULL. Using Default.msm!";
            m_sheme = Graphics::getInstance()->LoadMatSheme(0, L"Default.msm");
        }
        refreshPasses();
    });
    return result;
}

void Material::refreshPasses() {
    for (int pass = 0; pass < MaterialSheme::passCount; ++pass) {
        if (!m_sheme) {
            m_passes[pass].clear();
            continue;
        }
        m_passes[pass] = m_sheme->m_passes[pass];
        ShadersCombinationRegistry::instance().registerCombination(m_passes[pass]);
    }
}

bool Material::bindTextures(RenderDevice& device) {
    const uint32_t pass = device.getRenderPass();
    if (pass >= MaterialSheme::passCount || !m_sheme)
        return false;
    const RefPtr<PixelShader>& shader = m_passes[pass].pixelShader;
    if (!shader)
        return false;
    RefPtr<Texture> bound[8];
    int count = 0;
    const uint16_t mask = m_sheme->m_passTextureMask[pass];
    for (const auto& entry : m_textures) {
        if (entry.first < 0 || entry.first >= 16 || !(mask & (1u << entry.first)) || !entry.second)
            continue;
        const D3D11_SHADER_INPUT_BIND_DESC& binding = shader->getResourceSlot(getTexSlotName(entry.first));
        // The build declares slot j at register tj, so bind points stay below 8.
        if (binding.Type != D3D_SIT_TEXTURE || binding.BindPoint >= 8)
            continue;
        bound[binding.BindPoint] = entry.second;
        ++count;
    }
    if (count == 0)
        return false;
    return device.bindPSTextures(bound);
}

RefPtr<Texture> Material::getTexture(uint32_t slot) const {
    const auto found = m_textures.lower_bound(static_cast<int32_t>(slot));
    if (found == m_textures.end() || found->first != static_cast<int32_t>(slot))
        return RefPtr<Texture>();
    return found->second;
}

void Material::resetTexturesToScheme() {
    m_textures.clear();
    if (!m_sheme)
        return;
    for (int slot = 0; slot < MaterialSheme::textureSlots; ++slot) {
        const std::wstring& file = m_sheme->m_textureFiles[slot];
        if (!file.empty())
            m_textures.emplace(slot, Graphics::getInstance()->LoadTexture(file, false));
    }
}

} // namespace QNL
