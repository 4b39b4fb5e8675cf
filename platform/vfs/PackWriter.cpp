#include "vfs/PackWriter.h"

#include "plat/testing/vfs.h"

#include <zip.h>

#include <fstream>
#include <stdexcept>

namespace plat::vfs {

namespace {

// 1980-01-01 00:00:00, the first DOS date.
constexpr zip_uint16_t fixedDosTime = 0;
constexpr zip_uint16_t fixedDosDate = (0 << 9) | (1 << 5) | 1;
constexpr zip_uint32_t fixedAttributes = 0100644u << 16;

std::string zipErrorText(zip_t* archive) {
    return zip_strerror(archive);
}

} // namespace

std::string writePack(const std::string& packPath, const std::vector<PackSource>& sources, bool deflate) {
    if (sources.empty()) {
        // libzip writes no file for an empty archive: write the bare end record.
        static const char emptyPack[22] = {'P', 'K', 5, 6};
        std::ofstream out(packPath, std::ios::binary | std::ios::trunc);
        out.write(emptyPack, sizeof emptyPack);
        return out.good() ? std::string() : packPath + ": cannot write";
    }
    int error = 0;
    zip_t* archive = zip_open(packPath.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive) {
        zip_error_t details;
        zip_error_init_with_code(&details, error);
        std::string text = zip_error_strerror(&details);
        zip_error_fini(&details);
        return packPath + ": " + text;
    }
    for (const PackSource& source : sources) {
        zip_source_t* data = source.file.empty()
                                 ? zip_source_buffer(archive, source.bytes.data(), source.bytes.size(), 0)
                                 : zip_source_file(archive, source.file.c_str(), 0, -1);
        if (!data) {
            std::string text = source.name + ": " + zipErrorText(archive);
            zip_discard(archive);
            return text;
        }
        zip_int64_t index = zip_file_add(archive, source.name.c_str(), data, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(data);
            std::string text = source.name + ": " + zipErrorText(archive);
            zip_discard(archive);
            return text;
        }
        auto at = static_cast<zip_uint64_t>(index);
        if (zip_set_file_compression(archive, at, deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0) != 0 ||
            zip_file_set_dostime(archive, at, fixedDosTime, fixedDosDate, 0) != 0 ||
            zip_file_set_external_attributes(archive, at, 0, ZIP_OPSYS_UNIX, fixedAttributes) != 0) {
            std::string text = source.name + ": " + zipErrorText(archive);
            zip_discard(archive);
            return text;
        }
    }
    if (zip_close(archive) != 0) {
        std::string text = packPath + ": " + zipErrorText(archive);
        zip_discard(archive);
        return text;
    }
    return std::string();
}

} // namespace plat::vfs

namespace plat::testing::vfs {

void writePack(const std::string& path, const std::vector<PackEntry>& entries, bool stored) {
    std::vector<plat::vfs::PackSource> sources;
    for (const PackEntry& entry : entries)
        sources.push_back({entry.name, std::string(), entry.bytes});
    std::string failure = plat::vfs::writePack(path, sources, !stored);
    if (!failure.empty())
        throw std::runtime_error("writePack: " + failure);
}

} // namespace plat::testing::vfs
