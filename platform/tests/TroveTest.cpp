#include "plat/trove.h"
#include "plat/testing/Isolation.h"
#include "plat/testing/vfs.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

// Every test works below a folder of its own: when the whole program runs in one process the
// tests share the root and the mounts.

namespace {

namespace fs = std::filesystem;
using plat::testing::vfs::PackEntry;
using plat::testing::vfs::writePack;

void writeFile(const std::string& path, const std::string& bytes) {
    fs::path file(path);
    if (file.has_parent_path())
        fs::create_directories(file.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::string readDisk(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The whole file through Trove; "<missing>" when its size is 0.
std::string readTrove(const std::wstring& path) {
    int error = TROVE_OK;
    unsigned size = Trove::get()->GetFileSize(path, &error);
    if (size == 0)
        return "<missing>";
    std::string bytes(size, '\0');
    unsigned copied = Trove::get()->GetFileData(path, bytes.data());
    EXPECT_EQ(copied, size) << std::string(path.begin(), path.end());
    return bytes;
}

TROVE_RESULT mount(const std::wstring& pack, const std::wstring& folder, int* checksum = nullptr) {
    int value = checksum ? *checksum : 0;
    TROVE_RESULT result = Trove::get()->AddFolder(pack, folder, value);
    if (checksum)
        *checksum = value;
    return result;
}

std::vector<std::wstring> files(const std::wstring& folder, TROVE_RESULT* result = nullptr) {
    std::vector<std::wstring> names;
    TROVE_RESULT r = Trove::get()->GetFiles(folder, names);
    if (result)
        *result = r;
    return names;
}

std::vector<std::wstring> subDirectories(const std::wstring& folder) {
    std::vector<std::wstring> names;
    Trove::get()->GetSubDirectories(folder, names);
    return names;
}

std::string pseudoRandomBytes(size_t size, uint32_t seed, bool compressible) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = compressible ? static_cast<char>('a' + (random() % 4)) : static_cast<char>(random());
    return bytes;
}

uint32_t read32(const std::string& bytes, size_t at) {
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<size_t>(i)]);
    return value;
}

uint32_t crc32Of(const std::string& bytes) {
    uint32_t crc = 0xFFFFFFFFu;
    for (char c : bytes) {
        crc ^= static_cast<unsigned char>(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// The central directory of a pack without a comment: the end record is its last 22 bytes.
std::string centralDirectory(const std::string& pack) {
    size_t end = pack.size() - 22;
    return pack.substr(read32(pack, end + 16), read32(pack, end + 12));
}

} // namespace

TEST(Trove, packAnswersFirstAndLooseFilesItLacksStayVisible) {
    writeFile("shadow/a.txt", "loose a");
    writeFile("shadow/only.txt", "only loose");
    writePack("shadow.pak", {{"a.txt", "packed a"}, {"sub/b.txt", "packed b"}});
    EXPECT_EQ(readTrove(L"shadow/a.txt"), "loose a");

    ASSERT_EQ(mount(L"shadow.pak", L"shadow"), TROVE_OK);
    EXPECT_EQ(readTrove(L"shadow/a.txt"), "packed a");
    EXPECT_EQ(readTrove(L"shadow/sub/b.txt"), "packed b");
    EXPECT_EQ(readTrove(L"shadow/only.txt"), "only loose");
    EXPECT_TRUE(Trove::get()->FileExist(L"shadow/sub/b.txt"));
    EXPECT_TRUE(Trove::get()->FileExist(L"shadow/only.txt"));
    // Entries are relative to the folder the pack is mounted over.
    EXPECT_FALSE(Trove::get()->FileExist(L"a.txt"));
    EXPECT_FALSE(Trove::get()->FileExist(L"sub/b.txt"));
}

TEST(Trove, secondPackOverTheSameFolderShadowsTheFirst) {
    writePack("layer1.pak", {{"common.txt", "first"}, {"first-only.txt", "1"}});
    writePack("layer2.pak", {{"Common.txt", "second"}});
    ASSERT_EQ(mount(L"layer1.pak", L"layers"), TROVE_OK);
    EXPECT_EQ(readTrove(L"layers/common.txt"), "first");
    ASSERT_EQ(mount(L"layer2.pak", L"layers"), TROVE_OK);
    EXPECT_EQ(readTrove(L"layers/common.txt"), "second");
    EXPECT_EQ(readTrove(L"layers/first-only.txt"), "1");
}

TEST(Trove, lookupsIgnoreCaseAndAcceptBackslashesAndStraySlashes) {
    writeFile("spell/Loose/Mixed.Txt", "loose bytes");
    writePack("spell.pak", {{"Packed/Deep/Entry.DDS", "packed bytes"}});
    ASSERT_EQ(mount(L"spell.pak", L"Spell"), TROVE_OK);

    const struct {
        const wchar_t* path;
        const char* bytes;
    } cases[] = {
        {L"spell/Loose/Mixed.Txt", "loose bytes"},
        {L"SPELL/loose/mixed.txt", "loose bytes"},
        {L"spell\\Loose\\MIXED.TXT", "loose bytes"},
        {L"/spell//loose/./mixed.txt", "loose bytes"},
        {L"./Spell\\\\Loose/Mixed.Txt", "loose bytes"},
        {L"spell/Packed/Deep/Entry.DDS", "packed bytes"},
        {L"spell/packed/deep/entry.dds", "packed bytes"},
        {L"SPELL\\PACKED\\DEEP\\ENTRY.DDS", "packed bytes"},
        {L"/spell//packed/./deep//Entry.dds", "packed bytes"},
    };
    for (const auto& c : cases) {
        std::wstring path = c.path;
        SCOPED_TRACE(std::string(path.begin(), path.end()));
        EXPECT_TRUE(Trove::get()->FileExist(path));
        EXPECT_EQ(readTrove(path), c.bytes);
    }
}

TEST(Trove, missingFilesAndFoldersAreNoFiles) {
    writeFile("absent/present.txt", "x");
    writeFile("absent/empty.txt", "");
    writePack("absent.pak", {{"packed.txt", "y"}, {"dir/inner.txt", "z"}});
    ASSERT_EQ(mount(L"absent.pak", L"absent"), TROVE_OK);

    for (const wchar_t* path : {L"absent/nothing.txt", L"absent/dir", L"absent", L"", L"absent/present.txt/x",
                                L"nowhere/at/all.txt"}) {
        std::wstring p = path;
        SCOPED_TRACE(std::string(p.begin(), p.end()));
        EXPECT_FALSE(Trove::get()->FileExist(p));
        int error = -7;
        EXPECT_EQ(Trove::get()->GetFileSize(p, &error), 0u);
        EXPECT_EQ(error, TROVE_NOT_FOUND);
        char buffer[4] = {};
        EXPECT_EQ(Trove::get()->GetFileData(p, buffer), 0u);
    }
    // An existing file leaves the error code as the caller set it, also when it is empty.
    for (const wchar_t* path : {L"absent/present.txt", L"absent/packed.txt", L"absent/empty.txt"}) {
        int error = -7;
        Trove::get()->GetFileSize(path, &error);
        EXPECT_EQ(error, -7);
    }
    EXPECT_TRUE(Trove::get()->FileExist(L"absent/empty.txt"));
    EXPECT_EQ(Trove::get()->GetFileSize(L"absent/empty.txt", nullptr), 0u);
}

TEST(Trove, aPathWithDotDotReachesNothing) {
    writeFile("climb/inner/own.txt", "own");
    writeFile("climb/secret.txt", "secret");
    writePack("climb.pak", {{"packed.txt", "packed"}});
    ASSERT_EQ(mount(L"climb.pak", L"climb/inner"), TROVE_OK);
    // Out of the folder and back in through its parent, as a file outside the root is reached.
    const std::string here = fs::current_path().filename().string();
    const std::wstring outside = L"../" + std::wstring(here.begin(), here.end()) + L"/climb/secret.txt";
    for (const std::wstring& p :
         {std::wstring(L"climb/inner/../secret.txt"), std::wstring(L"climb\\inner\\..\\secret.txt"),
          std::wstring(L"climb/inner/../inner/packed.txt"), outside}) {
        SCOPED_TRACE(std::string(p.begin(), p.end()));
        EXPECT_FALSE(Trove::get()->FileExist(p));
        int error = TROVE_OK;
        EXPECT_EQ(Trove::get()->GetFileSize(p, &error), 0u);
        EXPECT_EQ(error, TROVE_NOT_FOUND);
    }
    EXPECT_EQ(mount(L"climb/../climb.pak", L"x"), TROVE_NOT_FOUND);
    EXPECT_EQ(readTrove(L"climb/secret.txt"), "secret");
    EXPECT_EQ(readTrove(L"climb/inner/packed.txt"), "packed");
}

// Names a pack holds stay below its folder and cost the index no more than the game's own
// names could: a name that climbs out, or is too long or too deep, is left out.
TEST(Trove, packEntriesStayInTheirFolderAndOverlongOrOverdeepNamesAreLeftOut) {
    auto folders = [](size_t count) {
        std::string name;
        for (size_t i = 0; i < count; ++i)
            name += "d/";
        return name + "f.txt";
    };
    struct Case {
        std::string name;       // as the pack stores it
        std::wstring asked;     // below the mount folder; empty: asked by the stored name
        bool found;
    };
    const std::vector<Case> cases{
        {"/rooted.txt", L"rooted.txt", true},
        {std::string(260, 'n'), L"", true},
        {std::string(261, 'n'), L"", false},
        {"dir/" + std::string(257, 'm'), L"", false},
        {folders(32), L"", true},
        {folders(33), L"", false},
        {folders(2000), L"", false},
        {"../above.txt", L"../above.txt", false},
        {"inner/../../above.txt", L"inner/../../above.txt", false},
    };
    std::vector<PackEntry> entries;
    for (const Case& c : cases)
        entries.push_back({c.name, "bytes"});
    writeFile("names/above.txt", "loose above");
    writePack("names/inside.pak", entries, /*stored=*/true);
    ASSERT_EQ(mount(L"names/inside.pak", L"names/inside"), TROVE_OK);
    for (const Case& c : cases) {
        const std::wstring asked = c.asked.empty() ? std::wstring(c.name.begin(), c.name.end()) : c.asked;
        SCOPED_TRACE(c.name.substr(0, 40) + " (" + std::to_string(c.name.size()) + " bytes)");
        EXPECT_EQ(Trove::get()->FileExist(L"names/inside/" + asked), c.found);
        EXPECT_EQ(readTrove(L"names/inside/" + asked), c.found ? "bytes" : "<missing>");
    }
    // What climbed out reached neither the folder above nor the index.
    EXPECT_EQ(readTrove(L"names/above.txt"), "loose above");
    EXPECT_EQ(files(L"names"), (std::vector<std::wstring>{L"above.txt", L"inside.pak"}));
    std::vector<std::wstring> deepest{L"names/inside"};
    for (size_t depth = 0; depth < 40 && !deepest.back().empty(); ++depth) {
        const std::vector<std::wstring> below = subDirectories(deepest.back());
        deepest.push_back(below.empty() ? std::wstring() : deepest.back() + L"/" + below.front());
    }
    EXPECT_EQ(deepest.size(), 34u) << "32 folders below the mount, then no more";
}

TEST(Trove, listingsAreTheSortedUnionOfPackAndLooseWithoutDuplicates) {
    writeFile("list/b.txt", "loose");
    writeFile("list/C.txt", "loose");
    writeFile("list/dirL/inside.txt", "loose");
    writeFile("list/loose-dir/x.txt", "loose");
    writePack("list.pak", {{"a.txt", "p"},
                           {"B.TXT", "p"},
                           {"dirP/x.txt", "p"},
                           {"DIRL/y.txt", "p"},
                           {"dirP/deeper/z.txt", "p"}});
    ASSERT_EQ(mount(L"list.pak", L"list"), TROVE_OK);

    std::vector<std::wstring> names{L"kept"};
    EXPECT_EQ(Trove::get()->GetFiles(L"list", names), TROVE_OK);
    // Appended after what the vector held; the pack's spelling wins for a name both hold.
    EXPECT_EQ(names, (std::vector<std::wstring>{L"kept", L"a.txt", L"B.TXT", L"C.txt"}));
    EXPECT_EQ(subDirectories(L"list"), (std::vector<std::wstring>{L"DIRL", L"dirP", L"loose-dir"}));
    EXPECT_EQ(files(L"LIST\\dirl"), (std::vector<std::wstring>{L"inside.txt", L"y.txt"}));
    EXPECT_EQ(files(L"list/dirP"), (std::vector<std::wstring>{L"x.txt"}));
    EXPECT_EQ(subDirectories(L"list/dirP"), (std::vector<std::wstring>{L"deeper"}));

    TROVE_RESULT result = TROVE_OK;
    EXPECT_TRUE(files(L"list/none", &result).empty());
    EXPECT_EQ(result, TROVE_NOT_FOUND);
}

TEST(Trove, aPackOverAFolderWithoutLooseFilesShowsInItsParentListing) {
    writePack("ghost.pak", {{"g.txt", "g"}});
    ASSERT_EQ(mount(L"ghost.pak", L"ghostparent/Ghost"), TROVE_OK);
    EXPECT_EQ(subDirectories(L"ghostparent"), (std::vector<std::wstring>{L"Ghost"}));
    EXPECT_EQ(files(L"ghostparent/ghost"), (std::vector<std::wstring>{L"g.txt"}));
    auto top = subDirectories(L"");
    EXPECT_NE(std::find(top.begin(), top.end(), L"ghostparent"), top.end());
}

TEST(Trove, checksumIsTheCrcOfTheCentralDirectoryStableAndChangesWithThePack) {
    writePack("sum1.pak", {{"a.txt", "alpha"}, {"b.txt", "beta"}});
    writePack("sum2.pak", {{"a.txt", "alpha"}, {"b.txt", "betA"}});
    int first = 0, again = 0, other = 0;
    ASSERT_EQ(mount(L"sum1.pak", L"sum1", &first), TROVE_OK);
    ASSERT_EQ(mount(L"SUM1.PAK", L"sum1b", &again), TROVE_OK);
    ASSERT_EQ(mount(L"sum2.pak", L"sum2", &other), TROVE_OK);
    EXPECT_EQ(first, again);
    EXPECT_NE(first, other);
    EXPECT_EQ(static_cast<uint32_t>(first), crc32Of(centralDirectory(readDisk("sum1.pak"))));
}

TEST(Trove, damagedPacksAreRefusedAndTheirFolderStaysReadable) {
    std::vector<PackEntry> entries;
    for (int i = 0; i < 8; ++i)
        entries.push_back(
            {"file" + std::to_string(i) + ".bin", pseudoRandomBytes(3000, static_cast<uint32_t>(i), false)});
    writePack("good.pak", entries);
    const std::string good = readDisk("good.pak");
    const std::string directory = centralDirectory(good);
    const size_t directoryAt = good.size() - 22 - directory.size();

    std::string badSignature = good;
    badSignature[directoryAt] = 'X';
    std::string badOffset = good;
    badOffset[good.size() - 22 + 16] = static_cast<char>(0x7F); // central directory offset
    std::string badLocalHeader = good;
    badLocalHeader[0] = 'X';
    // A zip64 locator before the end record, whose record position lies past the end or
    // wraps round past 2^64.
    auto zip64Locator = [&good](uint64_t recordPosition) {
        std::string locator("\x50\x4b\x06\x07\0\0\0\0", 8);
        for (int i = 0; i < 8; ++i)
            locator += static_cast<char>(recordPosition >> (8 * i));
        locator += std::string("\x01\0\0\0", 4);
        std::string end = good.substr(good.size() - 22);
        end.replace(12, 4, "\xFF\xFF\xFF\xFF"); // central directory size
        return good.substr(0, good.size() - 22) + locator + end;
    };
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"cut in half", good.substr(0, good.size() / 2)},
        {"end record cut", good.substr(0, good.size() - 5)},
        {"central directory cut", good.substr(0, directoryAt + directory.size() / 2)},
        {"empty file", ""},
        {"text file", "this is not a pack at all, just some words\n"},
        {"central directory signature", badSignature},
        {"central directory offset", badOffset},
        {"local header signature", badLocalHeader},
        {"zip64 record past the end", zip64Locator(uint64_t(1) << 62)},
        {"zip64 record position wrapping round", zip64Locator(~uint64_t(0) - 15)},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string folder = "damaged" + std::to_string(n++);
        writeFile(folder + "/loose.txt", "still here");
        writeFile(folder + ".pak", c.bytes);
        int checksum = 12345;
        std::wstring pack(folder.begin(), folder.end());
        EXPECT_EQ(mount(pack + L".pak", pack, &checksum), TROVE_BAD_PACK);
        EXPECT_EQ(checksum, 12345);
        EXPECT_EQ(readTrove(pack + L"/loose.txt"), "still here");
        EXPECT_FALSE(Trove::get()->FileExist(pack + L"/file0.bin"));
    }
}

TEST(Trove, mountResultsNameTheFailure) {
    fs::create_directories("folder.pak");
    EXPECT_EQ(mount(L"missing.pak", L"missing"), TROVE_NOT_FOUND);
    EXPECT_EQ(mount(L"", L"missing"), TROVE_NOT_FOUND);
    EXPECT_EQ(mount(L"folder.pak", L"folder"), TROVE_IO_ERROR);
}

// Positions in `buffer` that hold the byte `content` has there.
size_t bytesHandedOn(const std::string& buffer, const std::string& content) {
    size_t same = 0;
    for (size_t i = 0; i < std::min(buffer.size(), content.size()); ++i)
        same += buffer[i] == content[i];
    return same;
}

// Text without zero bytes, so a zeroed buffer shares none of it.
std::string textWithoutZeros(size_t size, uint32_t seed) {
    std::string bytes = pseudoRandomBytes(size, seed, false);
    for (char& c : bytes)
        c = static_cast<char>(' ' + static_cast<unsigned char>(c) % 90);
    return bytes;
}

TEST(Trove, aDamagedEntryReadsNothingInsteadOfWrongBytes) {
    // A stored entry with a byte flipped fails its CRC; a deflated one whose headers both
    // claim one byte less inflates past its size.
    const std::string content = textWithoutZeros(5000, 7);
    writePack("flipped.pak", {{"data.bin", content}}, /*stored=*/true);
    std::string flipped = readDisk("flipped.pak");
    const size_t at = flipped.find(content.substr(0, 64));
    ASSERT_NE(at, std::string::npos);
    flipped[at + 2500] = static_cast<char>(flipped[at + 2500] ^ 0x5A);
    writeFile("flipped.pak", flipped);

    writePack("longer.pak", {{"data.bin", content}});
    std::string longer = readDisk("longer.pak");
    const size_t record = read32(longer, longer.size() - 22 + 16);
    for (size_t sizeField : {size_t{22}, record + 24}) { // local header, central record
        ASSERT_EQ(read32(longer, sizeField), 5000u);
        longer[sizeField] = static_cast<char>(longer[sizeField] - 1);
    }
    writeFile("longer.pak", longer);

    for (const wchar_t* name : {L"flipped", L"longer"}) {
        const std::wstring folder = name;
        SCOPED_TRACE(std::string(folder.begin(), folder.end()));
        ASSERT_EQ(mount(folder + L".pak", folder), TROVE_OK);
        const unsigned size = Trove::get()->GetFileSize(folder + L"/data.bin", nullptr);
        EXPECT_GE(size, 4999u);
        std::string buffer(size, '\0');
        EXPECT_EQ(Trove::get()->GetFileData(folder + L"/data.bin", buffer.data()), 0u);
        EXPECT_EQ(bytesHandedOn(buffer, content), 0u);
        TroveReadFailure failure;
        EXPECT_EQ(Trove::get()->GetFileData(folder + L"/DATA.bin", buffer.data(), size, failure), 0u);
        EXPECT_EQ(failure.result, TROVE_BAD_PACK);
        EXPECT_EQ(failure.pack, folder + L".pak");
        EXPECT_EQ(failure.entry, L"data.bin");
    }
}

TEST(Trove, aDamagedPackIsRefusedOrItsDamagedEntryReadsAsNothingWithItsPackNamed) {
    using plat::testing::vfs::damagePack;
    using plat::testing::vfs::packDamages;
    int n = 0;
    for (size_t size : {size_t{120}, size_t{6000}}) {
        for (const auto& damage : packDamages()) {
            SCOPED_TRACE(damage.what + (" in " + std::to_string(size) + " bytes"));
            const std::string content = textWithoutZeros(size, static_cast<uint32_t>(n));
            const std::string name = "hurt" + std::to_string(n++);
            const std::wstring wide(name.begin(), name.end());
            writePack(name + ".pak",
                      {{"before.txt", "before"}, {"dir/target.txt", content}, {"after.txt", "after"}});
            damagePack(name + ".pak", "dir/target.txt", damage);
            writeFile(name + "/dir/target.txt", "loose copy");

            const TROVE_RESULT mounted = mount(L"./" + wide + L".pak", wide);
            if (!damage.mounts) {
                EXPECT_EQ(mounted, TROVE_BAD_PACK);
                EXPECT_EQ(readTrove(wide + L"/dir/target.txt"), "loose copy");
                continue;
            }
            ASSERT_EQ(mounted, TROVE_OK);
            ASSERT_EQ(Trove::get()->GetFileSize(wide + L"/dir/target.txt", nullptr), content.size());
            std::string buffer(content.size(), '\0');
            TroveReadFailure failure;
            EXPECT_EQ(Trove::get()->GetFileData(wide + L"/Dir\\Target.txt", buffer.data(),
                                                static_cast<unsigned>(buffer.size()), failure),
                      0u);
            EXPECT_EQ(bytesHandedOn(buffer, content), 0u);
            EXPECT_EQ(failure.result, TROVE_BAD_PACK);
            EXPECT_EQ(failure.pack, wide + L".pak");
            EXPECT_EQ(failure.entry, L"dir/target.txt");
            // The damage stays with its entry.
            EXPECT_EQ(readTrove(wide + L"/before.txt"), "before");
            EXPECT_EQ(readTrove(wide + L"/after.txt"), "after");
        }
    }
}

TEST(Trove, readFailuresOfLooseAndMissingFilesNameNoPack) {
    writeFile("plain/file.txt", "plain");
    writeFile("plain/empty.txt", "");
    writeFile("plain/grown.txt", "grown since");
    const struct {
        const wchar_t* path;
        unsigned capacity;
        unsigned copied;
        TROVE_RESULT result;
    } cases[] = {
        {L"plain/file.txt", 8, 5, TROVE_OK},
        {L"plain/empty.txt", 8, 0, TROVE_OK},
        {L"plain/none.txt", 8, 0, TROVE_NOT_FOUND},
        // Larger than the buffer its size was taken for: not read at all.
        {L"plain/grown.txt", 5, 0, TROVE_IO_ERROR},
    };
    for (const auto& c : cases) {
        char buffer[16] = {};
        TroveReadFailure failure{TROVE_IO_ERROR, L"stale", L"stale"};
        EXPECT_EQ(Trove::get()->GetFileData(c.path, buffer, c.capacity, failure), c.copied);
        // Nothing lands past the capacity.
        EXPECT_EQ(std::string(buffer + c.capacity, sizeof buffer - c.capacity),
                  std::string(sizeof buffer - c.capacity, '\0'));
        EXPECT_EQ(failure.result, c.result);
        EXPECT_TRUE(failure.pack.empty());
        EXPECT_TRUE(failure.entry.empty());
    }
}

TEST(Trove, sixteenThreadsReadingOnePackGetExactBytes) {
    std::vector<PackEntry> entries;
    for (int i = 0; i < 24; ++i) {
        size_t size = static_cast<size_t>(1 + (i * 7919) % 60000);
        entries.push_back({"t/" + std::to_string(i) + ".bin",
                           pseudoRandomBytes(size, static_cast<uint32_t>(i), i % 2 == 0)});
    }
    writePack("threads.pak", entries);
    ASSERT_EQ(mount(L"threads.pak", L"threads"), TROVE_OK);

    std::atomic<int> mismatches{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 16; ++t) {
        readers.emplace_back([&, t] {
            for (int round = 0; round < 3; ++round) {
                for (size_t k = 0; k < entries.size(); ++k) {
                    const PackEntry& entry = entries[(k * 5 + static_cast<size_t>(t)) % entries.size()];
                    std::wstring path = L"threads/" + std::wstring(entry.name.begin(), entry.name.end());
                    unsigned size = Trove::get()->GetFileSize(path, nullptr);
                    std::string buffer(size, '\0');
                    unsigned copied = Trove::get()->GetFileData(path, buffer.data());
                    if (copied != entry.bytes.size() || buffer != entry.bytes)
                        ++mismatches;
                }
            }
        });
    }
    for (auto& reader : readers)
        reader.join();
    EXPECT_EQ(mismatches.load(), 0);
}

// As on a system that locks open files: a mounted pack reads what it was indexed from, also
// through the handles that concurrent reads open later.
TEST(Trove, aMountedPackKeepsReadingItsFileAfterTheFileIsReplacedOrRemoved) {
    const std::vector<PackEntry> entries = {{"k/a.bin", pseudoRandomBytes(40000, 1, true)},
                                            {"k/b.bin", pseudoRandomBytes(30000, 2, false)}};
    for (const char* change : {"replaced", "removed"}) {
        SCOPED_TRACE(change);
        const std::string pack = std::string("kept-") + change + ".pak";
        const std::wstring folder = L"kept-" + std::wstring(change, change + std::strlen(change));
        writePack(pack, entries);
        ASSERT_EQ(mount(std::wstring(pack.begin(), pack.end()), folder), TROVE_OK);
        fs::remove(pack);
        if (std::string(change) == "replaced")
            writePack(pack, {{"k/a.bin", "other"}, {"k/b.bin", "bytes"}});
        std::atomic<int> mismatches{0};
        std::vector<std::thread> readers;
        for (int t = 0; t < 8; ++t)
            readers.emplace_back([&, t] {
                for (int round = 0; round < 4; ++round) {
                    const PackEntry& entry = entries[size_t(t + round) % entries.size()];
                    if (readTrove(folder + L"/" + std::wstring(entry.name.begin(), entry.name.end())) != entry.bytes)
                        ++mismatches;
                }
            });
        for (auto& reader : readers)
            reader.join();
        EXPECT_EQ(mismatches.load(), 0);
    }
}

TEST(BrkPack, packsAFolderSortedAndDeterministically) {
    const std::string tool = plat::testing::executableFolder() + "/brk-pack";
    ASSERT_TRUE(fs::exists(tool)) << tool;
    writeFile("tosrc/b/two.txt", "two");
    writeFile("tosrc/a.txt", "one");
    writeFile("tosrc/B.bin", pseudoRandomBytes(20000, 3, true));
    writeFile("tosrc/b/c/three.txt", "three");

    ASSERT_EQ(std::system((tool + " tool1.pak tosrc").c_str()), 0);
    fs::last_write_time("tosrc/a.txt", fs::last_write_time("tosrc/a.txt") - std::chrono::hours(30));
    fs::permissions("tosrc/b/two.txt", fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_EQ(std::system((tool + " tool2.pak tosrc").c_str()), 0);
    EXPECT_EQ(readDisk("tool1.pak"), readDisk("tool2.pak"));

    // Entry names are relative to the folder, in byte order.
    std::string directory = centralDirectory(readDisk("tool1.pak"));
    std::vector<std::string> names;
    for (size_t at = 0; at + 46 <= directory.size();) {
        size_t nameLength = read32(directory, at + 28) & 0xFFFF;
        size_t extra = read32(directory, at + 30) & 0xFFFF;
        size_t comment = read32(directory, at + 32) & 0xFFFF;
        names.push_back(directory.substr(at + 46, nameLength));
        at += 46 + nameLength + extra + comment;
    }
    EXPECT_EQ(names, (std::vector<std::string>{"B.bin", "a.txt", "b/c/three.txt", "b/two.txt"}));

    ASSERT_EQ(mount(L"tool1.pak", L"tooled"), TROVE_OK);
    EXPECT_EQ(readTrove(L"tooled/b/c/three.txt"), "three");
    EXPECT_EQ(readTrove(L"tooled/B.bin"), readDisk("tosrc/B.bin"));

    int status = std::system((tool + " bad.pak no-such-folder 2>/dev/null").c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0);
}
