#include "engine/gui/CEGUI_Trove_ResourceProvider.h"

#include "engine/core/FS.h"
#include "engine/core/Log.h"

#include <CEGUI/DataContainer.h>

#include <cstring>

namespace QNL {

std::string CEGUI_Trove_ResourceProvider::resolvePath(const std::string& filename, const std::string& resourceGroup) {
    if (filename.find(':') != std::string::npos)
        return filename;
    return resourceGroup + "/" + filename;
}

void CEGUI_Trove_ResourceProvider::loadRawDataContainer(const CEGUI::String& filename, CEGUI::RawDataContainer& output,
                                               const CEGUI::String& resourceGroup) {
    const std::string path = resolvePath(filename.c_str(), resourceGroup.c_str());
    // Byte by byte: GUI paths are ASCII.
    std::wstring widePath;
    widePath.reserve(path.size());
    for (char c : path)
        widePath.push_back(static_cast<wchar_t>(static_cast<signed char>(c)));

    FileData file = FS::readFile(widePath);
    if (!file.data || file.size == 0) {
        QLOG(2) << "file [" << path << "] NOT FOUND!";
        return;
    }
    auto buffer = std::make_unique<uint8_t[]>(file.size);
    std::memcpy(buffer.get(), file.data.get(), file.size);
    output.setData(buffer.get());
    output.setSize(file.size);
    buffers_[buffer.get()] = std::move(buffer);
}

void CEGUI_Trove_ResourceProvider::unloadRawDataContainer(CEGUI::RawDataContainer& data) {
    auto entry = buffers_.find(data.getDataPtr());
    if (entry == buffers_.end())
        return;
    data.setData(nullptr);
    data.setSize(0);
    buffers_.erase(entry);
}

size_t CEGUI_Trove_ResourceProvider::getResourceGroupFileNames(std::vector<CEGUI::String>&, const CEGUI::String&,
                                                      const CEGUI::String&) {
    return 0;
}

} // namespace QNL
