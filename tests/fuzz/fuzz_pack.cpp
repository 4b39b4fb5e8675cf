// A pack (ZIP) as the file layer mounts it: opened, indexed, every entry listed and read.
#include "tests/fuzz/FuzzFile.h"

#include "vfs/Pack.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::shared_ptr<plat::vfs::Pack> pack;
    if (plat::vfs::Pack::open(fuzzfile::write(data, size, ".pak"), pack) != TROVE_OK || !pack)
        return 0;
    plat::vfs::NameSet files, folders;
    pack->list(L"", files, folders);
    // Keys are the folded names; folders are walked after the files.
    std::vector<std::wstring> pending;
    for (const auto& [key, name] : files)
        pending.push_back(key);
    for (const auto& [key, name] : folders)
        pending.push_back(key);
    for (size_t i = 0; i < pending.size() && i < 256; ++i) {
        const std::wstring& key = pending[i];
        if (const plat::vfs::Pack::Entry* entry = pack->find(key)) {
            if (entry->size > (16u << 20))
                continue;
            std::vector<uint8_t> bytes(entry->size);
            pack->read(*entry, bytes.data());
        } else if (pack->hasFolder(key)) {
            plat::vfs::NameSet subFiles, subFolders;
            pack->list(key, subFiles, subFolders);
            for (const auto& [sub, name] : subFiles)
                pending.push_back(key + L"/" + sub);
            for (const auto& [sub, name] : subFolders)
                pending.push_back(key + L"/" + sub);
        }
    }
    return 0;
}
