#include <engine/core/FS.h>
#include <engine/core/Log.h>

#include <plat/testing/vfs.h>
#include <plat/trove.h>

#include "tests/support/DamagedPacks.h"
#include "tests/support/LogMessages.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// Each test uses files of its own: when the program runs whole, the tests share Trove's root.

namespace {

using testsupport::writeFile;

using testsupport::logMessages;

std::string bytesOf(const QNL::FileData& file) {
    return file.toString();
}

} // namespace

TEST(FSReadFile, readsTheRawBytesOfALooseFile) {
    const std::string content("line one\r\nzero\0byte\xff\n", 21);
    writeFile("fs-loose/data.bin", content);
    QNL::FileData file = QNL::FS::readFile(L"fs-loose/data.bin");
    ASSERT_EQ(file.size, content.size());
    ASSERT_TRUE(file.data);
    EXPECT_EQ(bytesOf(file), content);
    EXPECT_TRUE(QNL::FS::fileExists(L"fs-loose/data.bin"));
    int error = 1;
    EXPECT_EQ(QNL::FS::getFileSize(L"FS-LOOSE\\Data.bin", &error), content.size());
}

TEST(FSReadFile, readsFromAMountedPackBeforeTheLooseFolder) {
    writeFile("fs-pack/shadowed.txt", "loose");
    writeFile("fs-pack/loose-only.txt", "loose only");
    plat::testing::vfs::writePack("fs-pack.pak",
                                  {{"shadowed.txt", "from the pack"}, {"deep/inner.cfg", "inner"}});
    int checksum = 0;
    ASSERT_EQ(Trove::get()->AddFolder(L"fs-pack.pak", L"fs-pack", checksum), TROVE_OK);

    EXPECT_EQ(bytesOf(QNL::FS::readFile(L"fs-pack/shadowed.txt")), "from the pack");
    EXPECT_EQ(bytesOf(QNL::FS::readFile(L"fs-pack/deep/inner.cfg")), "inner");
    EXPECT_EQ(bytesOf(QNL::FS::readFile(L"fs-pack/loose-only.txt")), "loose only");
    EXPECT_TRUE(QNL::FS::fileExists(L"fs-pack/deep/inner.cfg"));
    EXPECT_FALSE(QNL::FS::fileExists(L"fs-pack/deep"));
}

TEST(FSReadFile, missingAndEmptyFilesGiveSizeZeroAndTheSameLine) {
    writeFile("fs-zero/empty.txt", "");
    ASSERT_TRUE(QNL::openLogFile());
    // The path in the message has each character cut to its low 8 bits (U+0141 -> 'A').
    const struct {
        std::wstring path;
        std::string shown;
    } cases[] = {
        {L"fs-zero/missing.txt", "fs-zero/missing.txt"},
        {L"fs-zero/empty.txt", "fs-zero/empty.txt"},
        {L"fs-zero/\u0141bc.txt", "fs-zero/Abc.txt"},
    };
    for (const auto& c : cases) {
        bool unreadable = true;
        QNL::FileData file = QNL::FS::readFile(c.path, &unreadable);
        EXPECT_EQ(file.size, 0u) << c.shown;
        EXPECT_FALSE(file.data) << c.shown;
        EXPECT_EQ(file.toString(), "");
        EXPECT_FALSE(unreadable) << c.shown;
    }
    EXPECT_EQ(logMessages(), (std::vector<std::string>{
                                 "File [fs-zero/missing.txt have a zero size! Read FAILED: 1",
                                 "File [fs-zero/empty.txt have a zero size! Read FAILED: 1",
                                 "File [fs-zero/Abc.txt have a zero size! Read FAILED: 1",
                             }));
}

TEST(FSReadFile, widePathsReachTroveWhole) {
    writeFile("fs-wide/\xc5\x81"
              "d\xc5\xba.txt",
              "wide name");
    EXPECT_EQ(bytesOf(QNL::FS::readFile(L"fs-wide/\u0141d\u017a.txt")), "wide name");
}

TEST(FSReadFile, copiesShareOneBufferThatOutlivesTheFirst) {
    writeFile("fs-copy/a.txt", "shared bytes");
    QNL::FileData second;
    {
        QNL::FileData first = QNL::FS::readFile(L"fs-copy/a.txt");
        second = first;
        EXPECT_EQ(first.data.get(), second.data.get());
    }
    EXPECT_EQ(second.data.use_count(), 1);
    EXPECT_EQ(bytesOf(second), "shared bytes");
}

TEST(FSReadFile, aDamagedPackEntryReadsAsAMissingFileWithPackAndEntryNamed) {
    const std::string content = "k,v\n" + testsupport::randomLetters(200, 3);
    int n = 0;
    for (const auto& damage : testsupport::packDamages()) {
        SCOPED_TRACE(damage.what);
        const std::string folder = "fs-hurt" + std::to_string(n++);
        writeFile(folder + "/deep/data.csv", "loose copy");
        const TROVE_RESULT mounted = testsupport::mountDamaged(
            folder + ".pak", folder, {{"deep/data.csv", content}}, "deep/data.csv", damage);
        const std::wstring path = std::wstring(folder.begin(), folder.end()) + L"/Deep/data.csv";

        ASSERT_TRUE(QNL::openLogFile());
        bool unreadable = true;
        QNL::FileData file = QNL::FS::readFile(path, &unreadable);
        if (!damage.mounts) {
            EXPECT_EQ(mounted, TROVE_BAD_PACK);
            EXPECT_EQ(bytesOf(file), "loose copy");
            EXPECT_FALSE(unreadable);
            continue;
        }
        ASSERT_EQ(mounted, TROVE_OK);
        EXPECT_EQ(file.size, 0u);
        EXPECT_FALSE(file.data);
        EXPECT_TRUE(unreadable);
        EXPECT_EQ(logMessages(), (std::vector<std::string>{testsupport::unreadableEntryLine(
                                     folder + "/Deep/data.csv", folder + ".pak", "deep/data.csv")}));
        // The plain read hands nothing on either.
        std::string buffer(content.size(), '\0');
        EXPECT_EQ(QNL::FS::getFileData(path, buffer.data()), 0u);
        EXPECT_EQ(buffer, std::string(content.size(), '\0'));
    }
}

TEST(FSReadFile, aDamagedPackIsRefusedAndItsFolderStaysReadable) {
    writeFile("fs-bad/table.csv", "a,b\n1,2\n");
    plat::testing::vfs::writePack("fs-bad.pak", {{"table.csv", "packed"}});
    std::string pack;
    {
        std::ifstream in("fs-bad.pak", std::ios::binary);
        pack.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    writeFile("fs-bad.pak", pack.substr(0, pack.size() - 30));
    int checksum = 0;
    EXPECT_EQ(Trove::get()->AddFolder(L"fs-bad.pak", L"fs-bad", checksum), TROVE_BAD_PACK);
    EXPECT_EQ(bytesOf(QNL::FS::readFile(L"fs-bad/table.csv")), "a,b\n1,2\n");
}

TEST(FSFunctions, passTroveAnswersThrough) {
    writeFile("fs-pass/x.bin", "12345");
    int error = 1;
    EXPECT_EQ(QNL::FS::getFileSize(L"fs-pass/x.bin", &error), 5u);
    EXPECT_EQ(error, 1);
    error = -3;
    EXPECT_EQ(QNL::FS::getFileSize(L"fs-pass/none.bin", &error), 0u);
    EXPECT_EQ(error, TROVE_NOT_FOUND);
    char buffer[5] = {};
    EXPECT_EQ(QNL::FS::getFileData(L"fs-pass/x.bin", buffer), 5u);
    EXPECT_EQ(std::string(buffer, 5), "12345");
    EXPECT_EQ(QNL::FS::getFileData(L"fs-pass/none.bin", buffer), 0u);
    EXPECT_FALSE(QNL::FS::fileExists(L"fs-pass/none.bin"));
}
