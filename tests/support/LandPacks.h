// The built packs that a landscape made on the device reads: its shaders ("shaders.pak", the
// grass blades' among them) and its layer arrays and grass-blade images ("textures.pak").
// Each is mounted, from a copy in the working folder, while its files are not reachable (a
// game session's end unmounts "textures.pak").
#pragma once

#include <engine/render/Graphics.h>

#include <plat/trove.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace testsupport {

inline void mountBuiltPack(const std::string& packsDir, const char* pack, const wchar_t* folder,
                           const wchar_t* probe) {
    if (Trove::get()->FileExist(probe))
        return;
    const std::string file = std::string(pack) + ".pak", source = packsDir + "/" + file;
    // A folder may hold the built pack itself already (a link to it).
    std::error_code unknown;
    if (!std::filesystem::equivalent(source, file, unknown))
        std::filesystem::copy_file(source, file, std::filesystem::copy_options::overwrite_existing);
    int checksum = 0;
    ASSERT_EQ(Trove::get()->AddFolder(std::wstring(file.begin(), file.end()), folder, checksum), TROVE_OK);
}

inline void mountBuiltTextures(const std::string& packsDir) {
    mountBuiltPack(packsDir, "textures", L"textures", L"textures/landscape/ground_sand_04-diff.DDS");
}

// Both packs, when the process has a device (the graphics root makes one on first use); a
// landscape made without one loads nothing.
inline void mountLandPacks() {
#ifdef BRK_PACKS_DIR
    if (!QNL::Graphics::hasInstance() || !QNL::Graphics::getInstance()->hasDevice())
        return;
    mountBuiltPack(BRK_PACKS_DIR, "shaders", L"shaders", L"shaders/bladeGrass.hlsl");
    mountBuiltTextures(BRK_PACKS_DIR);
#endif
}

} // namespace testsupport
