#include "game/store/FSUtils.h"

#include <engine/core/Log.h>

#include <filesystem>

namespace QNL::FSUtils {

namespace fs = std::filesystem;

std::vector<std::wstring> listDirectory(const std::wstring& folder, bool recursive, bool withFiles) {
    std::vector<std::wstring> names;
    std::error_code ec;
    const fs::path root(folder);
    if (!fs::is_directory(root, ec))
        return names;
    auto add = [&](const fs::directory_entry& entry) {
        std::error_code e;
        if (entry.is_directory(e) || (withFiles && entry.is_regular_file(e)))
            names.push_back(entry.path().lexically_relative(root).wstring());
    };
    if (recursive) {
        for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec))
            add(*it);
    } else {
        for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec))
            add(*it);
    }
    return names;
}

bool isFile(const std::wstring& path) {
    std::error_code ec;
    const bool result = fs::is_regular_file(fs::path(path), ec);
    if (ec && ec != std::errc::no_such_file_or_directory) {
        QLOG(1) << "Filesystem error: " << ec.message();
        return false;
    }
    return result;
}

} // namespace QNL::FSUtils
