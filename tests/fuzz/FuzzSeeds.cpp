// Writes the seed corpora of the fuzz targets into <folder>/<target>/: small images of each
// kind the loader reads, save files of the game's layout and map options files.
#include "game/save/SaveFileHeader.h"
#include "saver/LzmaLib.h"

#include <sndfile.h>
#include <stb_image_write.h>
#include <zip.h>
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

void put(const fs::path& folder, const std::string& name, const void* bytes, size_t size) {
    fs::create_directories(folder);
    std::ofstream(folder / name, std::ios::binary).write(static_cast<const char*>(bytes), static_cast<std::streamsize>(size));
}

void put(const fs::path& folder, const std::string& name, const Bytes& bytes) {
    put(folder, name, bytes.data(), bytes.size());
}

void append(void* context, void* data, int size) {
    auto* out = static_cast<Bytes*>(context);
    out->insert(out->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
}

void little32(Bytes& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A DDS file of the legacy header: 4-character code or bit masks, one level.
Bytes dds(uint32_t width, uint32_t height, const char* fourCC, uint32_t bits, size_t dataBytes) {
    Bytes out = {'D', 'D', 'S', ' '};
    little32(out, 124);
    little32(out, 0x1 | 0x2 | 0x4 | 0x1000);
    little32(out, height);
    little32(out, width);
    little32(out, 0);
    little32(out, 0);
    little32(out, 1);
    for (int i = 0; i < 11; ++i)
        little32(out, 0);
    little32(out, 32);
    little32(out, fourCC ? 0x4 : 0x41);
    uint32_t code = 0;
    if (fourCC)
        std::memcpy(&code, fourCC, 4);
    little32(out, code);
    little32(out, bits);
    for (uint32_t mask : {0xFFu, 0xFF00u, 0xFF0000u, 0xFF000000u})
        little32(out, fourCC ? 0 : mask);
    little32(out, 0x1000);
    for (int i = 0; i < 4; ++i)
        little32(out, 0);
    for (size_t i = 0; i < dataBytes; ++i)
        out.push_back(static_cast<uint8_t>(i * 37));
    return out;
}

// A DDS file of another layout: a mip chain, a cube or a volume (caps2), or, after the DX10
// code, the extended header (format, dimension, flags, array size, more flags).
Bytes ddsLayout(uint32_t width, uint32_t height, const char* fourCC, uint32_t bits, uint32_t mips, uint32_t caps2,
                uint32_t depth, const std::vector<uint32_t>& dx10, size_t dataBytes) {
    Bytes out = dds(width, height, fourCC, bits, 0);
    const auto set = [&out](size_t at, uint32_t v) { std::memcpy(out.data() + 4 + at, &v, 4); };
    set(4, 0x1 | 0x2 | 0x4 | 0x1000 | (mips ? 0x20000u : 0u) | (depth ? 0x800000u : 0u));
    set(20, depth);
    set(24, mips);
    set(108, 0x1000 | caps2);
    for (uint32_t v : dx10)
        little32(out, v);
    for (size_t i = 0; i < dataBytes; ++i)
        out.push_back(static_cast<uint8_t>(i * 29));
    return out;
}

// Inputs the fuzzers once crashed on, kept as seeds: a PNG whose chunk claims 134 MB.
const uint8_t pngLongChunk[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52,
    0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x08, 0x08, 0x00, 0x00, 0x00, 0x00, 0xd5, 0x1d, 0x20,
    0x4b, 0x00, 0x00, 0x00, 0x27, 0x49, 0x44, 0x41, 0x54, 0x78, 0x5e, 0x63, 0x64, 0xe0, 0x45, 0x05,
    0x8c, 0x10, 0x00, 0x00, 0x00, 0x08, 0x08, 0x00, 0x00, 0x00, 0x00, 0xd5, 0x1d, 0x20, 0x4b, 0x00,
    0x00, 0x00, 0x27, 0x49, 0x44, 0x41, 0x54, 0x78, 0x5e, 0x63, 0x64, 0xe0, 0x45, 0x05, 0x8c, 0x17,
    0x17, 0xd0, 0x04, 0x58, 0x40, 0x02, 0xc8, 0x27, 0x49, 0x44, 0x41, 0x54, 0x78, 0x5e, 0x63, 0x64,
    0xe0, 0x45, 0x05, 0x8c, 0x17, 0xd0, 0x04, 0x58, 0x40, 0x02, 0xc8, 0x82, 0x2c, 0x30, 0x0e, 0x8c,
    0x66, 0x74, 0x82, 0x2c, 0x30, 0x0e, 0x8c, 0x66, 0x74, 0x40, 0x37, 0x43, 0x00, 0x5d, 0xe0, 0x01,
    0xba, 0xc0, 0x06, 0xe0, 0x01, 0x00, 0x56, 0x55, 0x0b, 0xfd, 0x7e, 0x51, 0x4e, 0x98, 0x00, 0x00,
    0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0x60, 0x82
};

// A progressive JPEG of 64x64 with bad scans.
const uint8_t jpegBadScans[] = {
    0xff, 0xd8, 0xff, 0xdb, 0x00, 0x43, 0x00, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01,
    0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01,
    0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0xff, 0xfe, 0xfe, 0xfe, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01,
    0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01,
    0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0xff, 0xc2, 0x00, 0x0b, 0x08, 0x00, 0x40, 0x00, 0x40,
    0x01, 0x01, 0x11, 0x00, 0xff, 0xda, 0x00, 0x08, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01,
    0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01,
    0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0xff, 0xfe, 0xfe, 0xfe, 0x01, 0x01, 0x01, 0x01,
    0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01,
    0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0xff, 0xc2, 0x00, 0x0b, 0x08, 0x00, 0x40,
    0x00, 0x40, 0x01, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0xff, 0xda, 0x00, 0xef, 0xfe, 0xfe, 0xff,
    0xff, 0xef, 0xff, 0x00, 0xda, 0x00, 0x08, 0x01, 0x00, 0x00, 0x00, 0x10, 0x00, 0xff, 0xda, 0x00,
    0x08, 0x01, 0x01, 0x00, 0xff, 0xff, 0x00, 0xff, 0xd9,
};

void images(const fs::path& folder) {
    put(folder, "crash-png-long-chunk", pngLongChunk, sizeof pngLongChunk);
    put(folder, "crash-jpg-bad-scans", jpegBadScans, sizeof jpegBadScans);
    // The PNM and run-length TGA inputs for stb_image's other readers.
    put(folder, "crash-pnm", "P6 2 2 6262", 11);
    const uint8_t tga[] = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x36, 0x36, 0x0B, 0x35, 24};
    put(folder, "crash-tga", tga, sizeof tga);
    std::vector<uint8_t> pixels(16 * 8 * 4);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<uint8_t>(i * 13);
    for (int comp : {1, 3, 4}) {
        Bytes png, bmp, jpg, tga;
        stbi_write_png_to_func(append, &png, 16, 8, comp, pixels.data(), 16 * comp);
        stbi_write_bmp_to_func(append, &bmp, 16, 8, comp, pixels.data());
        stbi_write_jpg_to_func(append, &jpg, 16, 8, comp, pixels.data(), 80);
        stbi_write_tga_to_func(append, &tga, 16, 8, comp, pixels.data());
        const std::string n = std::to_string(comp);
        put(folder, "png" + n, png);
        put(folder, "bmp" + n, bmp);
        put(folder, "jpg" + n, jpg);
        put(folder, "tga" + n, tga);
    }
    put(folder, "dds-dxt1", dds(8, 8, "DXT1", 0, 4 * 8));
    put(folder, "dds-dxt5", dds(4, 4, "DXT5", 0, 16));
    put(folder, "dds-rgba", dds(2, 2, nullptr, 32, 16));
    put(folder, "dds-mips", ddsLayout(8, 8, "DXT1", 0, 4, 0, 0, {}, 32 + 3 * 8));
    put(folder, "dds-cube", ddsLayout(1, 1, nullptr, 32, 0, 0x200 | 0xFC00, 0, {}, 6 * 4));
    put(folder, "dds-volume", ddsLayout(2, 2, nullptr, 32, 0, 0x200000, 2, {}, 2 * 16));
    // DX10 headers (formats BC3 77 and RGBA 28; dimensions 1D 2, 2D 3 and 3D 4; 4 is a cube).
    put(folder, "dds-dx10-array", ddsLayout(4, 4, "DX10", 0, 0, 0, 0, {77, 3, 0, 2, 0}, 2 * 16));
    put(folder, "dds-dx10-cube", ddsLayout(1, 1, "DX10", 0, 0, 0, 0, {28, 3, 4, 1, 0}, 6 * 4));
    put(folder, "dds-dx10-volume", ddsLayout(2, 2, "DX10", 0, 0, 0, 2, {28, 4, 0, 1, 0}, 2 * 16));
    put(folder, "dds-dx10-1d", ddsLayout(4, 1, "DX10", 0, 0, 0, 0, {28, 2, 0, 1, 0}, 16));
    // A progressive grey JPEG of 64x64: a DC scan and three DC refinement scans.
    Bytes progressive = {0xFF, 0xD8, 0xFF, 0xDB, 0x00, 0x43, 0x00};
    progressive.insert(progressive.end(), 64, 1);
    progressive.insert(progressive.end(), {0xFF, 0xC2, 0x00, 0x0B, 0x08, 0x00, 0x40, 0x00, 0x40, 0x01, 0x01, 0x11, 0x00});
    progressive.insert(progressive.end(), {0xFF, 0xC4, 0x00, 0x14, 0x00, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00});
    for (uint8_t refinement : {0x00, 0x10, 0x10, 0x10})
        progressive.insert(progressive.end(), {0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x00, 0x00, refinement, 0x00});
    progressive.insert(progressive.end(), {0xFF, 0xD9});
    put(folder, "jpg-progressive", progressive);
}

// A save file: header, a 2x1 picture, the INFO document and two block areas.
Bytes save(uint32_t version, const std::u16string& info) {
    SaveFileHeader header{};
    header.init();
    header.version = version;
    const uint32_t infoBytes = static_cast<uint32_t>(info.size() * 2);
    header.pictureOffset = SaveFileHeader::size;
    header.pictureSize = 8;
    header.infoOffset = header.pictureOffset + 8;
    header.infoSize = infoBytes;
    const uint32_t blocks = header.infoOffset + infoBytes;
    for (SaveBlockEntry* e : {&header.level, &header.fishes, &header.roads, &header.stoneRoads, &header.heights,
                              &header.textures, &header.oreDeposits, &header.clayDeposits, &header.stoneDeposits,
                              &header.userMaps, &header.statistics})
        *e = {blocks, 4, 4};
    header.landSize = 64;
    Bytes out(sizeof header);
    std::memcpy(out.data(), &header, sizeof header);
    for (uint8_t b : {10, 20, 30, 0, 40, 50, 60, 0})
        out.push_back(b);
    const auto* p = reinterpret_cast<const uint8_t*>(info.data());
    out.insert(out.end(), p, p + infoBytes);
    for (uint8_t b : {1, 2, 3, 4})
        out.push_back(b);
    return out;
}

void saves(const fs::path& folder) {
    const std::u16string info =
        u"<info previewW=\"2\" previewH=\"1\" time=\"1200\" city_name=\"Brackenmoor\" students=\"1\" "
        u"childrens=\"2\" adults=\"3\"><mod_info><m id=\"12\" gameVersion=\"1.0\" modVersion=\"2\"/></mod_info></info>";
    for (uint32_t version : {4u, 6u, 7u, 10u})
        put(folder, "save" + std::to_string(version), save(version, info));
    put(folder, "save-empty-info", save(10, u""));
    // The sizes the fuzzers found unchecked: a picture and an information block of 4 GB.
    for (const size_t field : {offsetof(SaveFileHeader, pictureSize), offsetof(SaveFileHeader, infoSize)}) {
        Bytes damaged = save(10, info);
        const uint32_t huge = 4294967165u;
        std::memcpy(damaged.data() + field, &huge, 4);
        put(folder, "crash-size-" + std::to_string(field), damaged);
    }
}

void mapOptions(const fs::path& folder) {
    const char* files[] = {
        "return { format = 'float', scale = 1.5, offset = -2, landingPlace = { x = 100, y = 200, radius = 30 } }",
        "return { format = 'uint32', scale = 0.001 }",
        "local s = 2 for i = 1, 3 do s = s * i end return { format = 'Int', offset = s }",
        "#!/usr/bin/lua\nreturn { landingPlace = {} }",
    };
    int n = 0;
    for (const char* text : files)
        put(folder, "mapinfo" + std::to_string(n++), text, std::strlen(text));
    // What the fuzzers found: a number past the integer's range, and a precompiled chunk
    // whose source name claims 2^64 - 1 bytes.
    put(folder, "crash-number", "q=1e11", 6);
    put(folder, "crash-precompiled", "\033Lua\x51\0\1\4\x08\4\x08\0\xff\xff\xff\xff\xff\xff\xff\xff", 20);
}

// Mod files: version files as the workshop writes them and options files of each kind.
void modFiles(const fs::path& versions, const fs::path& options) {
    const char* versionFiles[] = {"1.1.4217\r\n3", "1.1.4217\n12\n", "1.0.99\r\n1", "2.0\n", "", "1.1.4217"};
    int n = 0;
    for (const char* text : versionFiles)
        put(versions, "version" + std::to_string(n++), text, std::strlen(text));
    const char* optionFiles[] = {
        "return { o = { type = 'boolean', default = true, name = loc('o'), tooltip = loc('o_tip') } }",
        "return { n = { type = 'int', default = '5', index = 2 }, x = { type = 'number', default = 0.5 } }",
        "return { s = { type = 'string', default = 'abc' } }",
        "return { e = { type = 'enum', values = { 'a', 'b', 'c' }, default = 3 } }",
        "local t = {} t[1] = { type = 'boolean' } t.k = { type = 'unknown' } return t",
        "return {}, { o = { type = 'enum', values = { 'a' } } }",
    };
    n = 0;
    for (const char* text : optionFiles)
        put(options, "options" + std::to_string(n++), text, std::strlen(text));
}

// Height files of prepared maps, each after the byte that picks the options (format, scale and
// offset set or not): a float ramp, integer hills, and a file of a side no land has.
void userMaps(const fs::path& folder) {
    const auto heights = [](uint8_t options, uint32_t side, auto value) {
        Bytes out{options};
        for (uint32_t y = 0; y < side; ++y)
            for (uint32_t x = 0; x < side; ++x) {
                const auto v = value(x, y);
                const auto* bytes = reinterpret_cast<const uint8_t*>(&v);
                out.insert(out.end(), bytes, bytes + 4);
            }
        return out;
    };
    put(folder, "float-ramp", heights(0, 16, [](uint32_t x, uint32_t y) { return 0.5f * float(x + y); }));
    put(folder, "int-hills", heights(1 | 4, 32, [](uint32_t x, uint32_t y) { return int32_t(x * y) - 200; }));
    put(folder, "uint-scaled", heights(2 | 4 | 8, 16, [](uint32_t x, uint32_t) { return uint32_t(x * 1000); }));
    put(folder, "unknown-format", heights(3, 32, [](uint32_t x, uint32_t y) { return float(x) - float(y); }));
    put(folder, "side-20", heights(3, 20, [](uint32_t, uint32_t) { return 1.0f; }));
}

// Workshop item records as the offline store writes them.
void workshopItems(const fs::path& folder) {
    const char* records[] = {
        "title=Dome\ndescription=Round\nowner=1000\nvisibility=0\ncreated=1700000000\nupdated=1700000100\n"
        "votes=3\npreview=preview.png\ntitle.german=Kuppel\ndescription.german=Rund\ntag.type=Map\n"
        "tag.game_version=1.1.4217\ntag.mod_version=2\ntag.status=valid\n",
        "title=Two\\nlines\ndescription=a \\\\ b\nowner=7\nvisibility=2\ncreated=1\nupdated=2\nvotes=0\npreview=\n"
        "tag.type=Modification\n",
    };
    int n = 0;
    for (const char* text : records)
        put(folder, "item" + std::to_string(n++), text, std::strlen(text));
}

// Packs of the data's configuration tables, one stored and one deflated, as brk-pack makes them.
void packs(const fs::path& folder, const fs::path& data) {
    fs::create_directories(folder);
    int n = 0;
    for (const zip_int32_t method : {ZIP_CM_STORE, ZIP_CM_DEFLATE}) {
        const std::string path = (folder / ("pack" + std::to_string(n++))).string();
        int error = 0;
        zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        if (!archive)
            continue;
        int files = 0;
        for (const auto& entry : fs::directory_iterator(data / "cfg")) {
            if (!entry.is_regular_file() || entry.file_size() > 4096 || files >= 4)
                continue;
            zip_source_t* source = zip_source_file(archive, entry.path().c_str(), 0, -1);
            const std::string name = "cfg/" + entry.path().filename().string();
            const zip_int64_t index = source ? zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8) : -1;
            if (index < 0) {
                zip_source_free(source);
                continue;
            }
            zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), method, 0);
            ++files;
        }
        zip_dir_add(archive, "scripts", ZIP_FL_ENC_UTF_8);
        zip_close(archive);
    }
}

void little16(Bytes& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void little64(Bytes& out, uint64_t v) {
    little32(out, static_cast<uint32_t>(v));
    little32(out, static_cast<uint32_t>(v >> 32));
}

// A pack whose end record leaves the central directory's place to the ZIP64 records (as a pack
// past 4 GB or 65,535 entries has them): a stored file and a folder.
void zip64Pack(const fs::path& folder) {
    const std::string text = "id;name\n1;stone\n";
    const uLong crc = crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(text.data()),
                            static_cast<uInt>(text.size()));
    Bytes out, central;
    const std::pair<std::string, std::string> entries[] = {{"cfg/table.csv", text}, {"scripts/", ""}};
    for (const auto& entry : entries) {
        const std::string& name = entry.first;
        const std::string& content = entry.second;
        const uint32_t at = static_cast<uint32_t>(out.size());
        const uint32_t sum = content.empty() ? 0 : static_cast<uint32_t>(crc);
        const auto common = [&](Bytes& to) {
            little16(to, 20);  // version needed
            little16(to, 0);   // flags
            little16(to, 0);   // stored
            little32(to, 0);   // time and date
            little32(to, sum);
            little32(to, static_cast<uint32_t>(content.size()));
            little32(to, static_cast<uint32_t>(content.size()));
            little16(to, static_cast<uint32_t>(name.size()));
            little16(to, 0);   // extra field
        };
        little32(out, 0x04034b50);
        common(out);
        out.insert(out.end(), name.begin(), name.end());
        out.insert(out.end(), content.begin(), content.end());
        little32(central, 0x02014b50);
        little16(central, 45);  // made by
        common(central);
        little16(central, 0);   // comment
        little16(central, 0);   // disk
        little16(central, 0);   // internal attributes
        little32(central, 0);   // external attributes
        little32(central, at);
        central.insert(central.end(), name.begin(), name.end());
    }
    const uint64_t centralAt = out.size();
    out.insert(out.end(), central.begin(), central.end());
    const uint64_t recordAt = out.size();
    little32(out, 0x06064b50);
    little64(out, 44);
    little16(out, 45);
    little16(out, 45);
    little32(out, 0);
    little32(out, 0);
    little64(out, std::size(entries));
    little64(out, std::size(entries));
    little64(out, central.size());
    little64(out, centralAt);
    little32(out, 0x07064b50);
    little32(out, 0);
    little64(out, recordAt);
    little32(out, 1);
    little32(out, 0x06054b50);
    little16(out, 0);
    little16(out, 0);
    little16(out, 0xFFFF);
    little16(out, 0xFFFF);
    little32(out, 0xFFFFFFFF);
    little32(out, 0xFFFFFFFF);
    little16(out, 0);
    put(folder, "pack-zip64", out);
}

// Stored forms of save blocks: a short raw one and LZMA ones of the data's tables, each behind
// its unpacked length.
void saveBlocks(const fs::path& folder, const fs::path& data) {
    Bytes raw;
    little32(raw, 8);
    for (uint8_t b : {1, 2, 3, 4, 5, 6, 7, 8})
        raw.push_back(b);
    put(folder, "block-raw", raw);
    int n = 0;
    for (const auto& entry : fs::directory_iterator(data / "cfg")) {
        if (!entry.is_regular_file() || entry.file_size() < 500 || entry.file_size() > 65536 || n >= 3)
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const Bytes text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        Bytes stream(text.size() + 1024);
        size_t streamLen = stream.size();
        unsigned char props[LZMA_PROPERTIES_SIZE];
        size_t propsSize = LZMA_PROPERTIES_SIZE;
        if (LzmaCompress(stream.data(), &streamLen, text.data(), text.size(), props, &propsSize, 5, 1 << 16, -1, -1,
                         -1, -1, 1) != LZMA_RESULT_OK)
            continue;
        Bytes block;
        little32(block, static_cast<uint32_t>(text.size()));
        block.insert(block.end(), props, props + LZMA_PROPERTIES_SIZE);
        block.insert(block.end(), stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(streamLen));
        put(folder, "block-lzma" + std::to_string(n++), block);
    }
}

// A level document for the save seeds: the first configuration file of ours of 500 to 16,384
// bytes, long enough to be compressed; empty when there is none.
Bytes levelText(const fs::path& data) {
    for (const auto& entry : fs::directory_iterator(data / "cfg"))
        if (entry.is_regular_file() && entry.file_size() >= 500 && entry.file_size() <= 16384) {
            std::ifstream in(entry.path(), std::ios::binary);
            return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    return Bytes();
}

// Save files as the save writer writes them: the picture, the information document, the
// level document compressed (a configuration file of ours as its text) and the other blocks
// raw, back to back in the header's order.
void writtenSaves(const fs::path& folder, const fs::path& data) {
    const Bytes level = levelText(data);
    if (level.empty())
        return;
    Bytes stream(level.size() + 1024);
    size_t streamLen = stream.size();
    unsigned char props[LZMA_PROPERTIES_SIZE];
    size_t propsSize = LZMA_PROPERTIES_SIZE;
    if (LzmaCompress(stream.data(), &streamLen, level.data(), level.size(), props, &propsSize, 5, 1 << 16, -1, 0, -1,
                     -1, 1) != LZMA_RESULT_OK)
        return;
    for (const uint32_t userMaps : {0u, 2u}) {
        SaveFileHeader header{};
        header.init();
        header.landSize = 4;
        Bytes body;
        uint32_t at = SaveFileHeader::size;
        const auto raw = [&body, &at](SaveBlockEntry& e, uint32_t length, uint8_t fill) {
            e = {at, length, length};
            body.insert(body.end(), length, fill);
            at += length;
        };
        header.pictureOffset = at;
        header.pictureSize = 8;
        body.insert(body.end(), 8, 0x80);
        at += 8;
        const std::u16string info = u"<info city_name=\"Brackenmoor\"/>";
        header.infoOffset = at;
        header.infoSize = static_cast<uint32_t>(info.size() * 2);
        const auto* text = reinterpret_cast<const uint8_t*>(info.data());
        body.insert(body.end(), text, text + header.infoSize);
        at += header.infoSize;
        header.level = {at, static_cast<uint32_t>(LZMA_PROPERTIES_SIZE + streamLen), static_cast<uint32_t>(level.size())};
        body.insert(body.end(), props, props + LZMA_PROPERTIES_SIZE);
        body.insert(body.end(), stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(streamLen));
        at += header.level.storedSize;
        raw(header.fishes, 128, 1);
        raw(header.roads, 64, 2);
        raw(header.stoneRoads, 64, 3);
        raw(header.heights, 64, 4);
        raw(header.textures, 16, 5);
        header.oreDeposits.offset = at;
        raw(header.userMaps, 16 * userMaps, 6);
        raw(header.statistics, 24, 7);
        Bytes out(SaveFileHeader::size);
        std::memcpy(out.data(), &header, SaveFileHeader::size);
        out.insert(out.end(), body.begin(), body.end());
        put(folder, "written-" + std::to_string(userMaps), out);
    }
}

// Transfers of a save as the game places them: the user-map count, then each block as its key
// byte, a two-byte length and its bytes, and the end key.
void saveTransfers(const fs::path& folder, const fs::path& data) {
    const Bytes level = levelText(data);
    if (level.empty())
        return;
    for (const uint8_t userMaps : {0, 2}) {
        Bytes out = {userMaps};
        const auto block = [&out](uint8_t key, const Bytes& bytes) {
            out.push_back(key);
            out.push_back(static_cast<uint8_t>(bytes.size()));
            out.push_back(static_cast<uint8_t>(bytes.size() >> 8));
            out.insert(out.end(), bytes.begin(), bytes.end());
        };
        block(1, Bytes(40, 'i'));
        block(2, Bytes(8, 0x80));
        block(3, level);
        for (uint8_t key = 4; key <= 8; ++key)
            block(key, Bytes(16u * key, key));
        for (uint8_t map = 0; map < userMaps; ++map)
            block(static_cast<uint8_t>(9 + map), Bytes(16, static_cast<uint8_t>(0x40 + map)));
        block(25, Bytes(24, 's')); // key 105, the statistics
        out.insert(out.end(), {20, 0, 0});
        put(folder, "transfer-" + std::to_string(userMaps), out);
    }
}

// Small model files of the kinds the generated models lack: a version-513 sub-mesh with its
// extra entries, and a skinned one with two bones.
Bytes model(uint16_t version, uint32_t recordSize, const std::vector<std::string>& bones) {
    Bytes out(84, 0);
    std::memcpy(out.data(), &version, 2);
    const uint32_t subMeshes = 1;
    std::memcpy(out.data() + 80, &subMeshes, 4);
    little32(out, 0);
    out.push_back(3);
    out.push_back(0);
    little32(out, 3);
    const float corners[3][3] = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
    for (uint32_t v = 0; v < 3; ++v) {
        const size_t at = out.size();
        out.resize(at + recordSize, 0);
        std::memcpy(out.data() + at, corners[v], 12);
        out[at + 12] = 127;
        out[at + 17] = 127;
        out[at + 22] = 127;
        if (recordSize == 44) {
            out[at + 36] = static_cast<uint8_t>(v % 2);
            out[at + 40] = 255;
        }
    }
    for (uint8_t i : {0, 0, 1, 0, 2, 0})
        out.push_back(i);
    if (version == 513) {
        for (uint8_t b : {2, 0, 1, 2, 3, 4, 5, 6, 7, 8})
            out.push_back(b);
    }
    if (!bones.empty()) {
        const uint32_t offset = static_cast<uint32_t>(out.size());
        const uint32_t count = static_cast<uint32_t>(bones.size());
        std::memcpy(out.data() + 68, &offset, 4);
        std::memcpy(out.data() + 72, &count, 4);
        for (const std::string& name : bones) {
            little32(out, static_cast<uint32_t>(name.size()));
            out.insert(out.end(), name.begin(), name.end());
        }
        for (size_t m = 0; m < bones.size(); ++m)
            for (int i = 0; i < 16; ++i) {
                const float value = i % 5 == 0 ? 1.0f : 0.0f;
                const auto* bytes = reinterpret_cast<const uint8_t*>(&value);
                out.insert(out.end(), bytes, bytes + 4);
            }
    }
    return out;
}

// Block-compressed DDS files for the texture array, each after the byte that picks the slice
// count: one level, a full chain of levels, the DX10 header and a two-channel code.
void textureArrays(const fs::path& folder) {
    const auto withCount = [](uint8_t count, Bytes file) {
        file.insert(file.begin(), count);
        return file;
    };
    put(folder, "dxt1-one", withCount(0, dds(8, 8, "DXT1", 0, 32)));
    put(folder, "dxt5-two", withCount(1, dds(4, 4, "DXT5", 0, 16)));
    Bytes chain = dds(16, 16, "DXT1", 0, 128 + 32 + 8 + 8 + 8);
    const uint32_t flags = 0x1 | 0x2 | 0x4 | 0x1000 | 0x20000, levels = 5;
    std::memcpy(chain.data() + 8, &flags, 4);
    std::memcpy(chain.data() + 28, &levels, 4);
    put(folder, "dxt1-chain-three", withCount(2, chain));
    // The DX10 header (BC1 71, BC5 83) and a legacy code of the two-channel kind.
    put(folder, "dx10-bc1-two", withCount(1, ddsLayout(8, 8, "DX10", 0, 0, 0, 0, {71, 3, 0, 1, 0}, 32)));
    put(folder, "dx10-bc5-chain", withCount(0, ddsLayout(4, 4, "DX10", 0, 3, 0, 0, {83, 3, 0, 1, 0}, 3 * 16)));
    put(folder, "ati2-one", withCount(0, dds(4, 4, "ATI2", 0, 16)));
}

void models(const fs::path& folder) {
    put(folder, "model-513", model(513, 36, {}));
    put(folder, "model-514-bones", model(514, 44, {"root", "arm"}));
}

// Collision models: a square of two triangles and a model without triangles (the game ships
// none; mods do).
void collisionModels(const fs::path& folder) {
    const auto model = [](const std::vector<float>& points, const std::vector<uint32_t>& triangles) {
        Bytes bytes;
        const auto word = [&bytes](uint32_t value) {
            for (int i = 0; i < 4; ++i)
                bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
        };
        word(static_cast<uint32_t>(points.size() / 3));
        word(static_cast<uint32_t>(triangles.size() / 3));
        for (const float p : points) {
            uint32_t bits;
            std::memcpy(&bits, &p, 4);
            word(bits);
        }
        for (size_t t = 0; t + 2 < triangles.size(); t += 3) {
            word(triangles[t]);
            word(triangles[t + 1]);
            word(triangles[t + 2]);
            word(0);
        }
        return bytes;
    };
    put(folder, "square.col", model({0, 1, 0, 2, 1, 0, 2, 1, 2, 0, 1, 2}, {0, 1, 2, 0, 2, 3}));
    put(folder, "points.col", model({0, 0, 0, 1, 0, 0, 0, 0, 1}, {}));
}

// Settings key files: values of each type with escapes, and one cut off in its last line.
void settingsFiles(const fs::path& folder) {
    const std::string whole = "brackenmoor-registry 1\n\"MouseInversion\"=sz:1\n\"Lang\"=sz:german\n"
                              "\"ModList\"=sz:12|34\n\"Mod\\\"s \\x41\"=sz:a\\tb\\n\\\\c\n"
                              "\"hotkey0\"=dword:0000001b\n\"bin\"=binary:00ff10\n\"\"=sz:\n";
    put(folder, "values.reg", whole.data(), whole.size());
    const std::string cut = "brackenmoor-registry 1\n\"Sound\"=sz:0.5\n\"Music\"=sz:0";
    put(folder, "cut.reg", cut.data(), cut.size());
}


// The save's statistics documents (UTF-16 little-endian, as the save job writes them): records
// of the data's resources (the ids of the names of cfg/resourcesReplacement.csv) per building,
// and the edge forms: a text cut after seven numbers, numbers past the 32-bit range, a record
// with nothing added or removed, repeated keys and an empty store.
void statistics(const fs::path& folder, const fs::path& data) {
    const auto utf16 = [](const std::string& text) {
        Bytes out;
        for (const char c : text) {
            out.push_back(static_cast<uint8_t>(c));
            out.push_back(0);
        }
        return out;
    };
    const auto resourceId = [](const std::string& name) {
        uint32_t seed = 0;
        for (const char c : name)
            seed ^= static_cast<uint32_t>(static_cast<int8_t>(c)) + 0x9E3779B9u + (seed << 6) + (seed >> 2);
        return seed;
    };
    std::vector<std::string> names;
    std::ifstream table(data / "cfg" / "resourcesReplacement.csv");
    for (std::string line; std::getline(table, line) && names.size() < 8;) {
        const std::string name = line.substr(0, line.find(','));
        if (!name.empty() && name != "name")
            names.push_back(name);
    }
    const std::string head = "<?xml version=\"1.0\"?>\n";
    std::string shipped = head + "<STATS>\n";
    unsigned uid = 1234;
    for (const std::string& name : names) {
        shipped += "\t<b u=\"" + std::to_string(uid++) + "\">\n\t\t<r u=\"" + std::to_string(resourceId(name)) +
                   "\">1f 5 5 0 20 3 0 2 21 9 6 0</r>\n\t</b>\n";
    }
    shipped += "</STATS>\n";
    put(folder, "resources", utf16(shipped));
    const char* edges[] = {
        "<STATS><b u=\"1\"><r u=\"2\">1f 5 5 0 20 3 0</r></b></STATS>",
        "<STATS><b u=\"4294967295\"><r u=\"-1\">ffffffffff -80000001 7fffffff 1</r></b></STATS>",
        "<STATS><b u=\"1\"><r u=\"2\">1 2 0 0</r><r u=\"2\">3 4 1 0</r></b><b u=\"1\"><r u=\"2\"/></b></STATS>",
        "<STATS/>",
    };
    int n = 0;
    for (const char* text : edges)
        put(folder, "edge" + std::to_string(n++), utf16(head + text));
}


// Character descriptions of the forms the game's (written by seeds_animpack) lack: CDATA
// texts, an element missing, an incomplete clip, names of bytes above 0x7F.
void characters(const fs::path& folder) {
    const char* files[] = {
        ("<skeleton><![CDATA[anim/a.skel]]></skeleton><prefab>a.prefab</prefab><animations>"
         "<animation name=\"walk\" file=\"anim/a_walk.anim\"/><animation name=\"idle\"/><x/></animations>"),
        "<animations/><skeleton>anim/a.skel</skeleton>",
        "<skeleton/><prefab/><animations><animation name=\"\xe9\xff\" file=\"\x80.anim\"/></animations>",
        "<?xml version=\"1.0\"?><!-- c --><skeleton>s</skeleton><prefab>p</prefab><animations></animations>",
    };
    int n = 0;
    for (const char* text : files)
        put(folder, "description" + std::to_string(n++), text, std::strlen(text));
}


// Material files of the forms the game's (data/materials) lack: slots in hexadecimal, signed,
// past the eight and past the 32-bit range, a slot given twice, no scheme, a scheme after the
// textures and names of bytes above 0x7F.
void materials(const fs::path& folder) {
    const char* files[] = {
        ("<texture slot=\"0x3\" res=\"a.dds\"/><sheme res=\"msm/Default.msm\"/><texture slot=\"-1\" res=\"b.dds\"/>"
         "<texture slot=\"8\" res=\"c.dds\"/><texture slot=\"99999999999\"/><texture res=\"d.dds\"/>"),
        "<sheme res=\"msm/terrain.msm\"/><texture slot=\"1\" res=\"a.dds\"/><texture slot=\"1\" res=\"b.dds\"/>",
        "<texture slot=\"0\" res=\"a.dds\"/>",
        "<sheme res=\"msm/\xe9\xff.msm\"/><texture slot=\"+2\" res=\"\x80.dds\"/><sheme res=\"second.msm\"/>",
    };
    int n = 0;
    for (const char* text : files)
        put(folder, "material" + std::to_string(n++), text, std::strlen(text));
}

// Sound files: WAV of each sample form the reader takes (a chunk before the data, an odd-sized
// one, the extensible format, data cut short) and a short Ogg Vorbis tone.
Bytes wav(uint16_t tag, uint16_t channels, uint16_t bits, uint32_t frames, bool extensible, bool cut) {
    const uint32_t frameBytes = channels * (bits / 8u);
    Bytes fmt;
    auto add16 = [&fmt](uint16_t v) {
        fmt.push_back(static_cast<uint8_t>(v));
        fmt.push_back(static_cast<uint8_t>(v >> 8));
    };
    add16(extensible ? 0xFFFE : tag);
    add16(channels);
    little32(fmt, 22050);
    little32(fmt, 22050 * frameBytes);
    add16(static_cast<uint16_t>(frameBytes));
    add16(bits);
    if (extensible) {
        add16(22);
        add16(bits);
        little32(fmt, channels == 2 ? 3 : 4);
        add16(tag);
        for (int i = 0; i < 14; ++i)
            fmt.push_back(0);
    }
    Bytes out = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'L', 'I', 'S', 'T'};
    little32(out, 3);
    out.insert(out.end(), {'a', 'b', 'c', 0});
    out.insert(out.end(), {'f', 'm', 't', ' '});
    little32(out, static_cast<uint32_t>(fmt.size()));
    out.insert(out.end(), fmt.begin(), fmt.end());
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    little32(out, frames * frameBytes);
    const uint32_t written = cut ? frames * frameBytes / 2 : frames * frameBytes;
    for (uint32_t i = 0; i < written; ++i)
        out.push_back(static_cast<uint8_t>(i * 37));
    const uint32_t riff = static_cast<uint32_t>(out.size() - 8);
    std::memcpy(&out[4], &riff, 4);
    return out;
}

void sounds(const fs::path& folder) {
    put(folder, "u8-mono.wav", wav(1, 1, 8, 40, false, false));
    put(folder, "s16-stereo.wav", wav(1, 2, 16, 40, false, false));
    put(folder, "s24-mono.wav", wav(1, 1, 24, 40, false, false));
    put(folder, "s32-stereo.wav", wav(1, 2, 32, 20, true, false));
    put(folder, "float-mono.wav", wav(3, 1, 32, 20, false, false));
    put(folder, "s16-cut.wav", wav(1, 1, 16, 64, false, true));
    SF_INFO info{};
    info.samplerate = 8000;
    info.channels = 1;
    info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    fs::create_directories(folder);
    if (SNDFILE* ogg = sf_open((folder / "tone.ogg").string().c_str(), SFM_WRITE, &info)) {
        std::vector<short> tone(800);
        for (size_t i = 0; i < tone.size(); ++i)
            tone[i] = static_cast<short>(8000 * std::sin(0.2 * static_cast<double>(i)));
        sf_writef_short(ogg, tone.data(), static_cast<sf_count_t>(tone.size()));
        sf_close(ogg);
        // What the sound fuzzer found: a byte of the last page changed, so its checksum fails
        // and libsndfile cannot tell the length.
        std::ifstream in(folder / "tone.ogg", std::ios::binary);
        Bytes damaged((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (damaged.size() > 32) {
            damaged[damaged.size() - 32] ^= 0x03;
            put(folder, "crash-damaged-end.ogg", damaged);
        }
    }
}

} // namespace

// Scene prefabs of the forms the game's lack: levels of detail out of order, without a model
// or a distance, a material slot past the last, and UTF-16 text after its byte-order mark.
void scenePrefabs(const fs::path& folder) {
    const char utf16[] = "\xff\xfe<\0m\0o\0d\0e\0l\0 \0r\0e\0s\0=\0'\0a\0'\0/\0>\0";
    const std::string files[] = {
        ("<model res=\"a.mdl\"><mat id=\"1\" res=\"a.mtl\"/><lod res=\"b.mdl\" distance=\"50\">"
         "<mat id=\"2\" res=\"b.mtl\"/></lod><lod res=\"c.mdl\" distance=\"20\"/><lod distance=\"-1\"/>"
         "<lod res=\"d.mdl\"/><mat id=\"25\" res=\"x.mtl\"/></model>"),
        std::string(utf16, sizeof utf16 - 1),
    };
    int n = 0;
    for (const std::string& text : files)
        put(folder, "prefab" + std::to_string(n++), text.data(), text.size());
}

// Small localization tables: one saved with a byte-order mark and Windows line ends, quoted and
// escaped cells, rows too short and empty codes; one with its columns in another order; texts
// of characters past ASCII and of bytes that are no UTF-8; a bad escape.
void localizations(const fs::path& folder) {
    const char* files[] = {
        ("\xef\xbb\xbfshortCode,en,de\r\nhello,Hello,Hallo\r\n\"a,b\",\"x\"\"y\",z\\,w\r\nshort\r\n"
         ",empty,leer\r\nkey,@hello@ again,\r\n"),
        "de,en,shortCode\nBaum,Tree,tree\nWald,@tree@s @tree@,forest\n",
        // Texts of two-, three- and four-byte characters, then bytes that are no UTF-8: a lone
        // continuation byte, a cut sequence, an overlong form and a surrogate.
        ("shortCode,en,de\nwide,caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8c\xb2,Stra\xc3\x9f" "e\n"
         "bad,\x80x \xe2\x82,\xc0\xaf \xed\xa0\x80\n"),
        // A bad escape in the second row.
        "shortCode,en,de\nok,Fine,Gut\nbad,\\q,x\n",
    };
    int n = 0;
    for (const char* text : files)
        put(folder, "localization" + std::to_string(n++), text, std::strlen(text));
}

int main(int argc, char** argv) {
    if (argc != 3)
        return 2;
    const fs::path root = argv[1];
    packs(root / "fuzz_pack", argv[2]);
    zip64Pack(root / "fuzz_pack");
    saveBlocks(root / "fuzz_save_block", argv[2]);
    images(root / "fuzz_image");
    saves(root / "fuzz_save_header");
    saves(root / "fuzz_level_info");
    saves(root / "fuzz_save_file");
    writtenSaves(root / "fuzz_save_file", argv[2]);
    saveTransfers(root / "fuzz_save_transfer", argv[2]);
    mapOptions(root / "fuzz_map_info");
    modFiles(root / "fuzz_mod_info", root / "fuzz_mod_options");
    userMaps(root / "fuzz_user_map");
    workshopItems(root / "fuzz_workshop_item");
    models(root / "fuzz_model");
    textureArrays(root / "fuzz_texture_array");
    // What the prefab fuzzer found, a pivot's text that is not UTF-8, and the lowest material id
    // (one below it overflows).
    const std::string utf8 = "<model res=\"m.mdl\"/><pivot name=\"a\" pos=\"1 2\" dir=\"\xc3\"/>";
    put(root / "fuzz_prefab", "crash-utf8", utf8.data(), utf8.size());
    const std::string lowest = "<model res=\"m.mdl\"><mat id=\"-2147483648\" res=\"a.mat\"/></model>";
    put(root / "fuzz_prefab", "crash-mat-id", lowest.data(), lowest.size());
    // Tables of the forms the data's lack: a byte-order mark, Windows line ends, quoted cells
    // with separators and escapes, an empty line and no final line end; a bad escape; a quote
    // left open.
    const std::string tables[] = {
        "\xEF\xBB\xBFname,value\r\n\"stone, cut\",\"say \\\"hi\\\"\"\r\n\r\nwood,\\\\,x\r\nname,\"a\\nb\"",
        "name,value\n\\q,1\nlast,2\n",
        "name,value\n\"open,1\n",
    };
    int table = 0;
    for (const std::string& text : tables)
        put(root / "fuzz_csv", "table-form" + std::to_string(table++), text.data(), text.size());
    // What the settings fuzzers found: a navigation value that is not UTF-8, and a splat curve
    // whose scale takes the noise's lattice past the int range.
    const std::string navigation = "<navigation><obstacleAvoidanceFlag>1\xff</obstacleAvoidanceFlag></navigation>";
    put(root / "fuzz_navigation_settings", "crash-utf8", navigation.data(), navigation.size());
    const std::string splat = "<layer texIndex='3'><slope scale='1e30'/></layer>";
    put(root / "fuzz_splat_rules", "crash-noise-scale", splat.data(), splat.size());
    collisionModels(root / "fuzz_collision_model");
    settingsFiles(root / "fuzz_settings_file");
    statistics(root / "fuzz_game_statistics", argv[2]);
    characters(root / "fuzz_character_description");
    materials(root / "fuzz_material");
    sounds(root / "fuzz_sound");
    scenePrefabs(root / "fuzz_scene_prefab");
    localizations(root / "fuzz_localization");
    return 0;
}
