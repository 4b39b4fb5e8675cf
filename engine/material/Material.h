// A material: a material scheme and the textures that fill its slots, read from a material
// file (XML: a top-level "sheme" element naming the scheme file, "texture" elements naming a
// texture per slot 0-7), with copies of the scheme's two pass shader sets. Objects come from
// the material pool; Graphics::LoadMaterial makes, loads and registers them.
//
// Threads: fields are written while the material loads (under the material-loading mutex)
// and by refreshPasses from a scheme build (under the build mutex); the render thread reads
// them once the material is handed out.
#pragma once

#include "engine/core/FixedObjectPool.h"
#include "engine/material/MaterialSheme.h"
#include "engine/material/PassShaderSet.h"
#include "engine/render/Resource.h"
#include "engine/render/Texture.h"

#include <boost/container/flat_map.hpp>

#include <cstdint>
#include <string>

namespace QNL {

class RenderDevice;

class Material : public Resource {
public:
    QNL_POOLED_ALLOCATION(pool)

    // Takes the scheme (may be empty) and the scheme's texture slot files.
    explicit Material(RefPtr<MaterialSheme> sheme = RefPtr<MaterialSheme>());
    ~Material() override;
    Material(const Material&) = delete;
    Material& operator=(const Material&) = delete;

    // Reads the file named by the resource name: its scheme (through Graphics::LoadMatSheme
    // with m_flags) and its textures. False when the file is missing or no valid XML; a file
    // without a usable scheme falls back to "Default.msm" (flag word 0).
    bool Load(bool asyncTextures);
    // Copies the scheme's pass shader sets and registers their shader combinations.
    void refreshPasses();
    // Binds the textures of the device's current pass to their pixel-shader slots; false
    // when nothing was bound.
    bool bindTextures(RenderDevice& device);
    // The texture of a slot, empty when the slot has none.
    RefPtr<Texture> getTexture(uint32_t slot) const;
    // Empties the texture map and fills it from the scheme's texture slot files.
    void resetTexturesToScheme();

    RefPtr<MaterialSheme> m_sheme;
    boost::container::flat_map<int32_t, RefPtr<Texture>> m_textures;
    PassShaderSet m_passes[MaterialSheme::passCount];
    // Bit 0: the skinned variant of the scheme's shaders.
    uint64_t m_flags = 0;

    static constexpr uint32_t cellsPerBlock = 1024;
    // Blocks of 1,024 materials.
    static FixedObjectPool<> pool;

private:
    void loadFromText(const std::wstring& text, bool asyncTextures);
};

} // namespace QNL
