// The GUI library's resource provider: every file it reads (schemes, image sets, looks,
// fonts, layouts, textures) comes through the engine's file access, so the GUI data may
// live in the pack "gui.pak" as well as in the loose folder.
#pragma once

#include <CEGUI/ResourceProvider.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace QNL {

class CEGUI_Trove_ResourceProvider : public CEGUI::ResourceProvider {
public:
    CEGUI_Trove_ResourceProvider() = default;
    ~CEGUI_Trove_ResourceProvider() override = default;
    CEGUI_Trove_ResourceProvider(const CEGUI_Trove_ResourceProvider&) = delete;
    CEGUI_Trove_ResourceProvider& operator=(const CEGUI_Trove_ResourceProvider&) = delete;

    // Reads group + "/" + name (a name with ":" as it is) into a buffer of the provider; a
    // missing or empty file logs and leaves the container empty, and so does a layout asked
    // for while its text is held eight times (a layout that imports itself, directly or
    // through others, would recurse without end).
    void loadRawDataContainer(const CEGUI::String& filename, CEGUI::RawDataContainer& output,
                              const CEGUI::String& resourceGroup) override;
    // Takes back a buffer of this provider; other containers are left alone.
    void unloadRawDataContainer(CEGUI::RawDataContainer& data) override;
    // The provider cannot list files.
    size_t getResourceGroupFileNames(std::vector<CEGUI::String>& out, const CEGUI::String& pattern,
                                     const CEGUI::String& resourceGroup) override;

    // The path a load of this name and group reads.
    static std::string resolvePath(const std::string& filename, const std::string& resourceGroup);
    size_t loadedCount() const { return buffers_.size(); }

private:
    struct Held {
        std::unique_ptr<uint8_t[]> buffer;
        std::string path;
    };
    // One entry per loaded container, keyed by its buffer, so that loading the same file
    // twice never frees a buffer that a container still holds.
    std::map<const uint8_t*, Held> buffers_;
};

} // namespace QNL
