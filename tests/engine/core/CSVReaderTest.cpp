#include <engine/core/CSVReader.h>
#include <engine/core/CSVReaderW.h>
#include <engine/core/CheckedCast.h>
#include <engine/core/Log.h>

#include <plat/testing/vfs.h>
#include <plat/trove.h>

#include <boost/algorithm/string/erase.hpp>
#include <boost/token_functions.hpp>
#include <boost/tokenizer.hpp>

#include "tests/support/DamagedPacks.h"
#include "tests/support/LogMessages.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdint>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

// Each test uses files of its own: when the program runs whole, the tests share Trove's root.

namespace {

using Rows = std::vector<std::vector<std::string>>;
using WideRows = std::vector<std::vector<std::wstring>>;

using testsupport::writeFile;

std::wstring widen(const std::string& ascii) {
    return std::wstring(ascii.begin(), ascii.end());
}

// A narrow table file at csv/<name>.csv read with the given header rows.
QNL::CSVReader readTable(const std::string& name, const std::string& text, int headerRows) {
    writeFile("csv/" + name + ".csv", text);
    return QNL::CSVReader(widen("csv/" + name + ".csv"), headerRows);
}

using testsupport::logMessages;

// Runs the step in a child process that must stop; returns the last message it logged.
std::string stopMessage(const std::function<void()>& step) {
    EXPECT_EXIT(
        {
            QNL::openLogFile();
            step();
        },
        testing::KilledBySignal(SIGABRT), "");
    std::vector<std::string> messages = logMessages();
    return messages.empty() ? "<no line>" : messages.back();
}

} // namespace

TEST(CSVTokenising, splitsLinesIntoCellsWithQuotesEscapesAndCarriageReturnsRemoved) {
    const struct {
        const char* what;
        std::string text;
        Rows rows;
    } cases[] = {
        {"quoted comma, escaped comma, trailing comma", "a,\"b,c\",d\\,e,", {{"a", "b,c", "d,e", ""}}},
        {"windows line ends", "x,y\r\nz\r\n", {{"x", "y"}, {"z"}}},
        {"carriage return anywhere, quoted too", "\"q\r1\",a\rb\r", {{"q1", "ab"}}},
        {"empty line in the middle", "a\n\nb", {{"a"}, {}, {"b"}}},
        {"final line feed adds no row", "a\nb\n", {{"a"}, {"b"}}},
        {"a lone line feed", "\n", {{}}},
        {"blanks stay", " a , b ", {{" a ", " b "}}},
        {"two quotes add nothing", "\"a\"\"b\",\"\"", {{"ab", ""}}},
        {"quote switches inside a cell", "ab\"c,d\"e", {{"abc,de"}}},
        {"escapes", "\\n,\\\\,\\\",\\,", {{"\n", "\\", "\"", ","}}},
        {"only commas", ",,", {{"", "", ""}}},
        {"zero byte kept", std::string("a\0b,c", 5), {{std::string("a\0b", 3), "c"}}},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QNL::CSVReader table = readTable("tokens" + std::to_string(n++), c.text, 0);
        EXPECT_EQ(table.getTable(), c.rows);
        EXPECT_TRUE(table.getHeaderindex().empty());
    }
}

TEST(CSVTokenising, everyLineSplitsAsTheEscapedListSeparatorSplitsIt) {
    // Random lines, most without escapes or quotes, against the separator applied line by line.
    const char alphabet[] = {'a', 'b', ',', ',', '\r', ' ', '"', '\\', 'n'};
    std::mt19937 random(11);
    for (int round = 0; round < 2000; ++round) {
        std::string line;
        bool plain = round % 4 != 0;
        for (unsigned length = 1 + random() % 12; length > 0; --length)
            line += alphabet[random() % (plain ? 6 : sizeof alphabet)];

        Rows expected(1);
        bool expectedThrow = false;
        try {
            boost::tokenizer<boost::escaped_list_separator<char>> cells(line);
            for (std::string cell : cells) {
                boost::algorithm::erase_all(cell, "\r");
                expected[0].push_back(cell);
            }
        } catch (const boost::escaped_list_error&) {
            expectedThrow = true;
        }
        Rows rows;
        bool thrown = false;
        try {
            QNL::csv::appendRows(line, rows);
        } catch (const boost::escaped_list_error&) {
            thrown = true;
        }
        ASSERT_EQ(thrown, expectedThrow) << line;
        if (!thrown) {
            ASSERT_EQ(rows, expected) << line;
        }
    }
}

TEST(CSVTokenising, badEscapesThrowOutOfTheNarrowReader) {
    writeFile("csv/escape1.csv", "a,b\nc\\q,d\n");
    writeFile("csv/escape2.csv", "a,b\nc\\");
    QNL::CSVReader table;
    try {
        table.readFile(L"csv/escape1.csv", 1);
        ADD_FAILURE() << "no throw";
    } catch (const boost::escaped_list_error& e) {
        EXPECT_STREQ(e.what(), "unknown escape sequence");
    }
    try {
        table.readFile(L"csv/escape2.csv", 1);
        ADD_FAILURE() << "no throw";
    } catch (const boost::escaped_list_error& e) {
        EXPECT_STREQ(e.what(), "cannot end with escape");
    }
    // The constructor passes it on too.
    EXPECT_THROW(QNL::CSVReader(L"csv/escape1.csv", 1), boost::escaped_list_error);
}

TEST(CSVReader, theHeaderRowNamesColumnsAndTypedValuesConvert) {
    QNL::CSVReader table = readTable("typed",
                                     "name,count,weight,flag,,name2\r\n"
                                     "oak,12,1.5,1,x,o\r\n"
                                     "pine,-3,0.25,+00,y\r\n"
                                     "short\r\n",
                                     1);
    EXPECT_EQ(table.getNumRows(), 3);
    EXPECT_EQ(
        table.getHeaderindex(),
        (std::map<std::string, int>{{"name", 0}, {"count", 1}, {"weight", 2}, {"flag", 3}, {"name2", 5}}));
    EXPECT_EQ(table.getColumnIndex("weight"), 2);
    EXPECT_TRUE(table.columnExist("flag"));
    EXPECT_FALSE(table.columnExist(""));
    EXPECT_FALSE(table.columnExist("Name"));
    EXPECT_EQ(table.getValue<std::string>(1, "name"), "pine");
    EXPECT_EQ(table.getValue<int>(1, "count"), -3);
    EXPECT_EQ(table.getValue<unsigned>(0, "count"), 12u);
    EXPECT_FLOAT_EQ(table.getValue<float>(1, "weight"), 0.25f);
    EXPECT_TRUE(table.getValue<bool>(0, "flag"));
    EXPECT_FALSE(table.getValue<bool>(1, "flag"));
    EXPECT_EQ(table.getValueAt<std::string>(0, 4), "x");
    EXPECT_EQ(table.getNumCols(0), 6);
    EXPECT_EQ(table.getNumCols(2), 1);
    EXPECT_TRUE(table.cellExists(0, 5));
    EXPECT_FALSE(table.cellExists(1, 5));
    EXPECT_FALSE(table.cellExists(3, 0));
    EXPECT_EQ(table.findRowWithText("name", "pine"), 1);
}

TEST(CSVReader, headerRowsZeroAndTwo) {
    const std::string text = "id,value\nunits,metres\n1,10\n2,20\n";
    QNL::CSVReader none = readTable("header0", text, 0);
    EXPECT_TRUE(none.getHeaderindex().empty());
    EXPECT_EQ(none.getNumRows(), 4);
    EXPECT_EQ(none.getValueAt<std::string>(0, 0), "id");

    QNL::CSVReader two = readTable("header2", text, 2);
    EXPECT_EQ(two.getHeaderindex(), (std::map<std::string, int>{{"id", 0}, {"value", 1}}));
    EXPECT_EQ(two.getTable(), (Rows{{"1", "10"}, {"2", "20"}}));
    EXPECT_EQ(two.getValue<int>(1, "value"), 20);

    EXPECT_EQ(stopMessage([&] { none.getColumnIndex("id"); }), "Column [id] doesn't exists");
}

TEST(CSVReader, aRepeatedHeaderNameMapsToTheLaterColumn) {
    QNL::CSVReader table = readTable("duplicate", "key,v,key\na,b,c\n", 1);
    EXPECT_EQ(table.getColumnIndex("key"), 2);
    EXPECT_EQ(table.getValue<std::string>(0, "key"), "c");
}

TEST(CSVReader, readsTheTableFromAPackAndFromAFolder) {
    writeFile("csv-loose/t.csv", "k,v\nloose,1\n");
    plat::testing::vfs::writePack("csv-packed.pak", {{"sub/t.csv", "k,v\r\npacked,2\r\n"}});
    int checksum = 0;
    ASSERT_EQ(Trove::get()->AddFolder(L"csv-packed.pak", L"csv-packed", checksum), TROVE_OK);

    QNL::CSVReader loose(L"csv-loose/t.csv", 1);
    QNL::CSVReader packed(L"csv-packed/sub/t.csv", 1);
    EXPECT_EQ(loose.getTable(), (Rows{{"loose", "1"}}));
    EXPECT_EQ(packed.getTable(), (Rows{{"packed", "2"}}));
    EXPECT_EQ(packed.getValue<int>(0, "v"), 2);
}

TEST(CSVReader, aMissingFileLeavesTheReaderEmptyAndSaysSo) {
    ASSERT_TRUE(QNL::openLogFile());
    QNL::CSVReader table(L"csv/missing.csv", 1);
    EXPECT_EQ(table.getNumRows(), 0);
    EXPECT_TRUE(table.getHeaderindex().empty());
    EXPECT_EQ(logMessages(), (std::vector<std::string>{
                                 "read config [csv/missing.csv]",
                                 "File [csv/missing.csv have a zero size! Read FAILED: 1",
                                 "File not found [csv/missing.csv",
                                 "Read file [csv/missing.csv] FAILED!",
                             }));
    // A later read of a missing file empties what was read before.
    QNL::CSVReader reused = readTable("reused", "a\n1\n", 1);
    EXPECT_FALSE(reused.readFile(L"csv/missing.csv", 1));
    EXPECT_EQ(reused.getNumRows(), 0);
    EXPECT_FALSE(reused.columnExist("a"));

    ASSERT_TRUE(QNL::openLogFile());
    QNL::CSVReader unnamed(L"", 1);
    EXPECT_EQ(unnamed.getNumRows(), 0);
    EXPECT_TRUE(logMessages().empty());

    EXPECT_EQ(stopMessage([&] { table.getColumnIndex("x"); }), "Column [x] doesn't exists");
}

TEST(CSVReaders, aDamagedPackEntryReadsAsAMissingTableWithPackAndEntryNamed) {
    std::string text = "k,v\n";
    for (unsigned row = 0; row < 12; ++row)
        text += testsupport::randomLetters(6, row) + "," + std::to_string(row) + "\n";
    int n = 0;
    for (const auto& damage : testsupport::packDamages()) {
        SCOPED_TRACE(damage.what);
        const std::string folder = "csv-hurt" + std::to_string(n++);
        const std::string path = folder + "/t.csv";
        writeFile(path, "k,v\nloose,1\n");
        const TROVE_RESULT mounted =
            testsupport::mountDamaged(folder + ".pak", folder, {{"t.csv", text}}, "t.csv", damage);
        EXPECT_EQ(mounted, damage.mounts ? TROVE_OK : TROVE_BAD_PACK);

        ASSERT_TRUE(QNL::openLogFile());
        QNL::CSVReader narrow(widen(path), 1);
        QNL::CSVReaderW wide(widen(path), 1);
        if (!damage.mounts) {
            EXPECT_EQ(narrow.getTable(), (Rows{{"loose", "1"}}));
            EXPECT_EQ(wide.getTable(), (WideRows{{L"loose", L"1"}}));
            continue;
        }
        EXPECT_EQ(narrow.getNumRows(), 0);
        EXPECT_TRUE(narrow.getHeaderindex().empty());
        EXPECT_EQ(wide.getNumRows(), 0);
        EXPECT_TRUE(wide.getHeaderindex().empty());
        // What a missing table logs, with the damaged entry named in place of the zero size.
        const std::vector<std::string> missing = {
            "read config [" + path + "]",
            testsupport::unreadableEntryLine(path, folder + ".pak", "t.csv"),
            "File not found [" + path,
            "Read file [" + path + "] FAILED!",
        };
        std::vector<std::string> expected = missing;
        expected.insert(expected.end(), missing.begin(), missing.end());
        EXPECT_EQ(logMessages(), expected);
    }
}

TEST(CSVReader, aByteOrderMarkIsDroppedAtTheStartOfTheFileOnly) {
    const std::string bom = "\xef\xbb\xbf";
    struct Case {
        std::string text;
        std::map<std::string, int> header;
        Rows rows;
    };
    const Case cases[] = {
        {bom + "name,price\r\nHouse,4\r\n", {{"name", 0}, {"price", 1}}, {{"House", "4"}}},
        {bom, {}, {}},
        // Only the first mark opens the file; a second one, or one later on, is text.
        {bom + bom + "a,b\n", {{bom + "a", 0}, {"b", 1}}, {}},
        {"a," + bom + "b\n" + bom + "k,v\n", {{"a", 0}, {bom + "b", 1}}, {{bom + "k", "v"}}},
    };
    for (const Case& c : cases) {
        writeFile("csv/bom.csv", c.text);
        QNL::CSVReader table;
        EXPECT_TRUE(table.readFile(L"csv/bom.csv")) << c.text;
        EXPECT_EQ(table.getHeaderindex(), c.header) << c.text;
        EXPECT_EQ(table.getTable(), c.rows) << c.text;
    }
}

TEST(CSVReader, accessOutsideTheTableStops) {
    QNL::CSVReader table = readTable("stops", "name,n\na,1\n\nc,2\n", 1);
    EXPECT_EQ(table.getNumCols(1), 0);
    EXPECT_EQ(stopMessage([&] { table.getValueAt<std::string>(3, 0); }), "ROW 3 DOESN'T EXISITS");
    EXPECT_EQ(stopMessage([&] { table.getNumCols(3); }), "ROW 3 DOESN'T EXISITS");
    EXPECT_EQ(stopMessage([&] { table.getNumCols(-1); }), "ROW -1 DOESN'T EXISITS");
    EXPECT_EQ(stopMessage([&] { table.getValueAt<std::string>(0, 2); }), "COLUM DOESN'T EXISITS IN ROW 0");
    EXPECT_EQ(stopMessage([&] { table.getValueAt<std::string>(1, 0); }), "COLUM DOESN'T EXISITS IN ROW 1");
    QNL::CSVReader full = readTable("stops-full", "name,n\na,1\nc,2\n", 1);
    EXPECT_EQ(stopMessage([&] { full.findRowWithText("name", "zzz"); }), "text [col=name] not found!");
    // The empty row stops the search before the matching row after it.
    EXPECT_EQ(stopMessage([&] { table.findRowWithText("name", "c"); }), "COLUM DOESN'T EXISITS IN ROW 1");
    EXPECT_EQ(stopMessage([&] { table.getValue<int>(0, "name"); }), "Error! CheckedCast to int data: [a]");
}

TEST(CheckedCast, convertsWholeTextsOnly) {
    EXPECT_EQ(QNL::CheckedCast<int>("5"), 5);
    EXPECT_EQ(QNL::CheckedCast<unsigned>("4294967295"), 4294967295u);
    EXPECT_FLOAT_EQ(QNL::CheckedCast<float>("-2.5e1"), -25.0f);
    EXPECT_TRUE(QNL::CheckedCast<bool>("+001"));
    EXPECT_FALSE(QNL::CheckedCast<bool>("-0"));
    EXPECT_EQ(QNL::CheckedCast<std::string>(" as is "), " as is ");
    EXPECT_EQ(QNL::CheckedCastW<int>(L"42"), 42);
    EXPECT_EQ(QNL::CheckedCastW<std::wstring>(L" w "), L" w ");

    EXPECT_EQ(stopMessage([] { QNL::CheckedCast<int>(" 5"); }), "Error! CheckedCast to int data: [ 5]");
    EXPECT_EQ(stopMessage([] { QNL::CheckedCast<unsigned>("4294967296"); }),
              "Error! CheckedCast to unsigned int data: [4294967296]");
    EXPECT_EQ(stopMessage([] { QNL::CheckedCast<bool>("2"); }), "Error! CheckedCast to bool data: [2]");
    // A negative number is refused by an unsigned target instead of wrapping around.
    EXPECT_EQ(stopMessage([] { QNL::CheckedCast<unsigned>("-5"); }), "Error! CheckedCast to unsigned int data: [-5]");
    EXPECT_EQ(stopMessage([] { QNL::CheckedCastW<uint64_t>(L"-1"); }),
              "Error! CheckedCastW to unsigned long data: [-1]");
    EXPECT_EQ(QNL::CheckedCast<int>("-5"), -5);
    EXPECT_EQ(stopMessage([] { QNL::CheckedCastW<float>(L"1.5x\u0141"); }),
              "Error! CheckedCastW to float data: [1.5xA]");
}

TEST(CSVReaderW, readsUtf8IntoWideCellsWithOneHeaderRow) {
    writeFile("csvw/lang.csv", "shortCode,en,de\r\nhello,Hello,Gr\xc3\xbc\xc3\x9f"
                               "e\r\n\"a,b\",x\\,y,\xe2\x82\xac\r\n");
    QNL::CSVReaderW table(L"csvw/lang.csv", 0); // the count is ignored
    EXPECT_EQ(table.getHeaderindex(), (std::map<std::string, int>{{"shortCode", 0}, {"en", 1}, {"de", 2}}));
    EXPECT_EQ(table.getTable(),
              (WideRows{{L"hello", L"Hello", L"Gr\u00fc\u00dfe"}, {L"a,b", L"x,y", L"\u20ac"}}));
    EXPECT_EQ(table.findColumn("de"), 2);
    EXPECT_EQ(table.findColumn("fr"), -1);
    EXPECT_EQ(table.getValueAt<std::wstring>(1, 2), L"\u20ac");
    EXPECT_EQ(table.getNumRows(), 2);
    EXPECT_TRUE(table.cellExists(1, 2));
    EXPECT_FALSE(table.cellExists(2, 0));
}

TEST(CSVReaderW, aByteOrderMarkIsDroppedAtTheStartOfTheFileOnly) {
    const std::string bom = "\xef\xbb\xbf";
    struct Case {
        std::string text;
        std::map<std::string, int> header;
        WideRows rows;
    };
    const Case cases[] = {
        {bom + "shortCode,en\r\nk,v\r\n", {{"shortCode", 0}, {"en", 1}}, {{L"k", L"v"}}},
        {bom, {}, {}},
        // Only the first mark opens the file; a second one, or one later on, is text.
        {bom + bom + "a,b\n", {{bom + "a", 0}, {"b", 1}}, {}},
        {"a," + bom + "b\n" + bom + "k,v\n", {{"a", 0}, {bom + "b", 1}}, {{L"\ufeffk", L"v"}}},
        // A mark of another encoding is not UTF-8 text.
        {"\xff\xfe" "a,b\n", {}, {}},
    };
    for (const Case& c : cases) {
        writeFile("csvw/bom.csv", c.text);
        QNL::CSVReaderW table;
        EXPECT_EQ(table.readFile(L"csvw/bom.csv"), c.text[0] != '\xff') << c.text;
        EXPECT_EQ(table.getHeaderindex(), c.header) << c.text;
        EXPECT_EQ(table.getTable(), c.rows) << c.text;
    }
}

TEST(CSVReaderW, aZeroByteDoesNotCutTheRestOfTheFile) {
    writeFile("csvw/zero.csv", std::string("k,v\na\0b,c\nlast,1\n", 17));
    QNL::CSVReaderW table(L"csvw/zero.csv", 1);
    EXPECT_EQ(table.getTable(), (WideRows{{std::wstring(L"a\0b", 3), L"c"}, {L"last", L"1"}}));
}

TEST(CSVReaderW, invalidUtf8AndMissingFilesReadNothing) {
    writeFile("csvw/bad.csv", "a,b\n\x80\xff,c\n");
    ASSERT_TRUE(QNL::openLogFile());
    QNL::CSVReaderW bad(L"csvw/bad.csv", 1);
    EXPECT_EQ(bad.getNumRows(), 0);
    EXPECT_TRUE(bad.getHeaderindex().empty());
    std::vector<std::string> messages = logMessages();
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0], "read config [csvw/bad.csv]");
    EXPECT_EQ(messages[1].rfind("ERROR! Error [", 0), 0u) << messages[1];
    EXPECT_NE(messages[1].find("] convert text in csvw/bad.csv"), std::string::npos) << messages[1];
    EXPECT_EQ(messages[2], "Read file [csvw/bad.csv] FAILED!");

    ASSERT_TRUE(QNL::openLogFile());
    QNL::CSVReaderW missing(L"csvw/missing.csv", 1);
    EXPECT_EQ(missing.getNumRows(), 0);
    EXPECT_EQ(logMessages(), (std::vector<std::string>{
                                 "read config [csvw/missing.csv]",
                                 "File [csvw/missing.csv have a zero size! Read FAILED: 1",
                                 "File not found [csvw/missing.csv",
                                 "Read file [csvw/missing.csv] FAILED!",
                             }));
}

TEST(CSVReaderW, aBadEscapeIsLoggedAndKeepsTheRowsReadBeforeIt) {
    writeFile("csvw/escape.csv", "name,v\nk,1\nbad\\q\nlater,2\n");
    ASSERT_TRUE(QNL::openLogFile());
    QNL::CSVReaderW table;
    EXPECT_TRUE(table.readFile(L"csvw/escape.csv"));
    // The header step never ran: the header row is still the first row.
    EXPECT_EQ(table.getTable(), (WideRows{{L"name", L"v"}, {L"k", L"1"}, {}}));
    EXPECT_EQ(table.findColumn("name"), -1);
    std::vector<std::string> messages = logMessages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1], "Exception at [runtime_error] reason:[unknown escape sequence]");
}

TEST(CSVReaderW, accessOutsideTheTableStops) {
    writeFile("csvw/stops.csv", "a,b\n1x\n");
    QNL::CSVReaderW table(L"csvw/stops.csv", 1);
    EXPECT_EQ(stopMessage([&] { table.getValueAt<std::wstring>(1, 0); }), "ROW 1 DOESN'T EXISITS");
    EXPECT_EQ(stopMessage([&] { table.getNumCols(1); }), "ROW 1 DOESN'T EXISITS");
    EXPECT_EQ(stopMessage([&] { table.getValueAt<std::wstring>(0, 1); }), "COLUM DOESN'T EXISITS IN ROW 0");
    EXPECT_EQ(stopMessage([&] { table.getValueAt<float>(0, 0); }), "Error! CheckedCastW to float data: [1x]");
}
