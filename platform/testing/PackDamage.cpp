#include "plat/testing/vfs.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace plat::testing::vfs {

namespace {

constexpr size_t endRecordSize = 22;
constexpr size_t localHeaderSize = 30;
constexpr size_t centralRecordSize = 46;

uint32_t read16(const std::string& bytes, size_t at) {
    return static_cast<unsigned char>(bytes.at(at)) | static_cast<unsigned char>(bytes.at(at + 1)) << 8;
}

uint32_t read32(const std::string& bytes, size_t at) {
    return read16(bytes, at) | read16(bytes, at + 2) << 16;
}

struct Span {
    size_t start;
    size_t size;
};

// Where the part lies for the named entry; walks the central directory.
Span findPart(const std::string& pack, const std::string& entry, PackPart part) {
    if (part == PackPart::wholePack)
        return {0, pack.size()};
    if (pack.size() < endRecordSize)
        throw std::runtime_error("damagePack: no end record");
    const size_t end = pack.size() - endRecordSize;
    size_t record = read32(pack, end + 16);
    const size_t directoryEnd = record + read32(pack, end + 12);
    while (record + centralRecordSize <= directoryEnd) {
        const size_t nameSize = read16(pack, record + 28);
        const size_t recordSize =
            centralRecordSize + nameSize + read16(pack, record + 30) + read16(pack, record + 32);
        if (pack.compare(record + centralRecordSize, nameSize, entry) == 0 && nameSize == entry.size()) {
            if (part == PackPart::centralRecord)
                return {record, centralRecordSize + nameSize};
            const size_t local = read32(pack, record + 42);
            if (part == PackPart::localHeader)
                return {local, localHeaderSize + nameSize};
            const size_t data = local + localHeaderSize + read16(pack, local + 26) + read16(pack, local + 28);
            return {data, read32(pack, record + 20)};
        }
        record += recordSize;
    }
    throw std::runtime_error("damagePack: no entry " + entry);
}

} // namespace

const std::vector<PackDamage>& packDamages() {
    // Mounting checks each local header against its central record, so only damage to the
    // data gets past it; a cut loses the end record.
    static const std::vector<PackDamage> damages = {
        {"data: first byte", PackPart::entryData, 0, false, true},
        {"data: a middle byte", PackPart::entryData, 16, false, true},
        {"data: last but one byte", PackPart::entryData, -2, false, true},
        {"local header: signature", PackPart::localHeader, 0, false, false},
        {"local header: method", PackPart::localHeader, 8, false, false},
        {"local header: CRC", PackPart::localHeader, 14, false, false},
        {"local header: compressed size", PackPart::localHeader, 18, false, false},
        {"local header: name length", PackPart::localHeader, 26, false, false},
        {"local header: name", PackPart::localHeader, 30, false, false},
        {"central directory: signature", PackPart::centralRecord, 0, false, false},
        {"central directory: method", PackPart::centralRecord, 10, false, false},
        {"central directory: CRC", PackPart::centralRecord, 16, false, false},
        {"central directory: compressed size", PackPart::centralRecord, 20, false, false},
        {"central directory: size", PackPart::centralRecord, 24, false, false},
        {"central directory: local header offset", PackPart::centralRecord, 42, false, false},
        {"central directory: name", PackPart::centralRecord, 46, false, false},
        {"cut in the entry's data", PackPart::entryData, 8, true, false},
        {"cut in its central record", PackPart::centralRecord, 20, true, false},
        {"cut in the end record", PackPart::wholePack, -10, true, false},
        {"cut after one byte", PackPart::wholePack, 1, true, false},
    };
    return damages;
}

void damagePack(const std::string& path, const std::string& entry, const PackDamage& damage) {
    std::string pack;
    {
        std::ifstream in(path, std::ios::binary);
        if (!in)
            throw std::runtime_error("damagePack: cannot read " + path);
        pack.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const Span span = findPart(pack, entry, damage.part);
    const long from = damage.at < 0 ? static_cast<long>(span.size) + damage.at : damage.at;
    if (from < 0 || static_cast<size_t>(from) >= span.size)
        throw std::runtime_error(std::string("damagePack: ") + damage.what + " lies outside " + entry);
    const size_t at = span.start + static_cast<size_t>(from);
    if (damage.cut)
        pack.resize(at);
    else
        pack[at] = static_cast<char>(pack[at] ^ 0x5A);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << pack;
    if (!out)
        throw std::runtime_error("damagePack: cannot write " + path);
}

} // namespace plat::testing::vfs
