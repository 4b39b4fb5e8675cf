#include "engine/gui/CEGUI_Trove_ResourceProvider.h"

#include "engine/core/FS.h"
#include "engine/core/Log.h"

#include <CEGUI/DataContainer.h>

#include <algorithm>
#include <cctype>
#include <cstring>

namespace QNL {

namespace {

constexpr long maxLayoutNesting = 8;

bool isLayoutPath(const std::string& path) {
    static const std::string suffix = ".layout";
    return path.size() >= suffix.size() &&
           std::equal(suffix.rbegin(), suffix.rend(), path.rbegin(), [](char a, char b) {
               return a == std::tolower(static_cast<unsigned char>(b));
           });
}

} // namespace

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

    // The library holds a layout's text while it reads it, its imports included: a layout
    // held that many times at once is one that imports itself.
    if (isLayoutPath(path) &&
        std::count_if(buffers_.begin(), buffers_.end(), [&path](const auto& held) { return held.second.path == path; }) >=
            maxLayoutNesting) {
        QLOG(2) << "layout [" << path << "] imports itself!";
        return;
    }
    FileData file = FS::readFile(widePath);
    if (!file.data || file.size == 0) {
        QLOG(2) << "file [" << path << "] NOT FOUND!";
        return;
    }
    auto buffer = std::make_unique<uint8_t[]>(file.size);
    std::memcpy(buffer.get(), file.data.get(), file.size);
    output.setData(buffer.get());
    output.setSize(file.size);
    const uint8_t* key = buffer.get();
    buffers_[key] = Held{std::move(buffer), path};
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
