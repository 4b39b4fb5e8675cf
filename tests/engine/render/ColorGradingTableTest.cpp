// The colour-grading table: ".cube" files parsed and resampled onto the 16^3 grid, refused
// files that leave the table in force, and the identity that holds until a file loads.
#include "tests/support/LogMessages.h"

#include <engine/core/Log.h>
#include <engine/post/PostEffectColorGrading.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <sstream>
#include <string>

using QNL::PostEffectColorGrading;

namespace {

const std::string lutFolder = "lut-table-test";

// A ".cube" text of size n whose row (r, g, b) is value(r, g, b), with a header of title,
// size and range, padded by a comment so that it passes the size check.
template <class Row> std::string cubeText(int n, Row value, const std::string& header = "") {
    std::ostringstream text;
    text << "# written by the test, long enough to pass the smallest-file check of the loader\n";
    text << "TITLE \"test\"\n";
    if (header.empty())
        text << "LUT_3D_SIZE " << n << "\nLUT_3D_INPUT_RANGE 0.0 1.0\n";
    else
        text << header;
    for (int b = 0; b < n; ++b)
        for (int g = 0; g < n; ++g)
            for (int r = 0; r < n; ++r)
                text << value(r, g, b) << "\n";
    return text.str();
}

std::string identityRow(int n, int r, int g, int b) {
    std::ostringstream row;
    row << float(r) / float(n - 1) << " " << float(g) / float(n - 1) << " " << float(b) / float(n - 1);
    return row.str();
}

std::array<uint8_t, 4> texel(const PostEffectColorGrading::Table& table, int r, int g, int b) {
    const uint8_t* p = &table[size_t(r + 16 * g + 256 * b) * 4];
    return {p[0], p[1], p[2], p[3]};
}

// Whether every texel is (17 r, 17 g, 17 b, 255), a channel perhaps one lower.
bool isIdentity(const PostEffectColorGrading::Table& table) {
    for (int b = 0; b < 16; ++b)
        for (int g = 0; g < 16; ++g)
            for (int r = 0; r < 16; ++r) {
                const std::array<uint8_t, 4> t = texel(table, r, g, b);
                const int expected[3] = {17 * r, 17 * g, 17 * b};
                for (int c = 0; c < 3; ++c)
                    if (t[c] != expected[c] && t[c] + 1 != expected[c])
                        return false;
                if (t[3] != 255)
                    return false;
            }
    return true;
}

class ColorGradingTable : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QNL::openLogFile());
        std::filesystem::create_directories(lutFolder);
    }
    void TearDown() override {
        // The staging table is process-wide: leave the identity it starts with.
        write("reset.cube", cubeText(16, [](int r, int g, int b) { return identityRow(16, r, g, b); }));
        EXPECT_TRUE(PostEffectColorGrading::loadLUT(path("reset.cube")));
        std::filesystem::remove_all(lutFolder);
    }
    static std::wstring path(const std::string& name) {
        const std::string full = lutFolder + "/" + name;
        return std::wstring(full.begin(), full.end());
    }
    static void write(const std::string& name, const std::string& text) {
        std::ofstream(lutFolder + "/" + name, std::ios::binary | std::ios::trunc) << text;
    }
};

TEST_F(ColorGradingTable, ANewEffectHoldsTheIdentityAndUploadsItFirst) {
    PostEffectColorGrading effect;
    EXPECT_TRUE(isIdentity(effect.table()));
    EXPECT_TRUE(effect.lutDirty());
    EXPECT_TRUE(isIdentity(PostEffectColorGrading::identityTable()));
    EXPECT_EQ(texel(effect.table(), 15, 0, 15), (std::array<uint8_t, 4>{255, 0, 255, 255}));
}

TEST_F(ColorGradingTable, IdentityFilesOfAnySizeResampleToTheIdentity) {
    for (int n : {2, 5, 16, 33}) {
        SCOPED_TRACE(n);
        write("identity.cube", cubeText(n, [n](int r, int g, int b) { return identityRow(n, r, g, b); }));
        ASSERT_TRUE(PostEffectColorGrading::loadLUT(path("identity.cube")));
        EXPECT_TRUE(isIdentity(PostEffectColorGrading::stagingTable()));
    }
    const std::string text = cubeText(2, [](int r, int g, int b) { return identityRow(2, r, g, b); });
    EXPECT_TRUE(testsupport::logHas("Loading LUT file[" + lutFolder + "/identity.cube] fileSize =\t\t" +
                                    std::to_string(text.size())));
}

namespace {

struct LoadCase {
    const char* what;
    std::string name;
    std::string text;
    bool loads;
    std::array<uint8_t, 4> texel000; // of the staging table afterwards, when it loads
};

} // namespace

TEST_F(ColorGradingTable, FilesLoadOnlyWithASizeARangeAndExactlySizeCubedRows) {
    auto constant = [](const char* row) { return [row](int, int, int) { return std::string(row); }; };
    const std::string dataAfterRange = cubeText(2, constant("0.5 0.5 0.5"), "LUT_3D_SIZE 2\n") +
                                       "LUT_3D_INPUT_RANGE 0.0 1.0\n";
    const std::string eightRows = cubeText(2, constant("0.2 0.4 0.6"));
    const LoadCase cases[] = {
        {"size 1 maps everything to its row", "one.cube", cubeText(1, constant("1 0.5 0")), true, {255, 127, 0, 255}},
        {"no range line", "norange.cube", cubeText(2, constant("0.5 0.5 0.5"), "LUT_3D_SIZE 2\n"), false, {}},
        {"range with max below min", "badrange.cube",
         cubeText(2, constant("0.5 0.5 0.5"), "LUT_3D_SIZE 2\nLUT_3D_INPUT_RANGE 1.0 0.0\n"), false, {}},
        {"rows before the header ends", "late.cube", dataAfterRange, false, {}},
        {"one row more", "more.cube", eightRows + "0.1 0.1 0.1\n", false, {}},
        {"one row fewer", "fewer.cube", eightRows.substr(0, eightRows.rfind("0.2 0.4 0.6")), false, {}},
        {"the largest size with two rows", "short.cube",
         "LUT_3D_SIZE 256\nLUT_3D_INPUT_RANGE 0 1\n0.5 0.5 0.5\n0.5 0.5 0.5\n"
         "# a file of more than a hundred bytes, but of few rows\n",
         false, {}},
        {"a blank before # is no comment", "blank.cube", eightRows + " # word\n", true, {51, 102, 153, 255}},
        {"upper-case extension", "DATA.CUBE", eightRows, true, {51, 102, 153, 255}},
        {"another extension", "data.txt", eightRows, false, {}},
        {"numeric prefixes, clamped", "prefix.cube", cubeText(1, constant("1.2 0.5x -0.1")), true, {255, 127, 0, 255}},
        {"too small", "small.cube", "LUT_3D_SIZE 1\nLUT_3D_INPUT_RANGE 0 1\n1 1 1\n", false, {}},
        {"missing file", "missing.cube", "", false, {}},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A known table in force before each case.
        write("before.cube", cubeText(2, constant("0.8 0.8 0.8")));
        ASSERT_TRUE(PostEffectColorGrading::loadLUT(path("before.cube")));
        const PostEffectColorGrading::Table before = PostEffectColorGrading::stagingTable();
        if (!c.text.empty())
            write(c.name, c.text);
        EXPECT_EQ(PostEffectColorGrading::loadLUT(path(c.name)), c.loads);
        if (c.loads)
            EXPECT_EQ(texel(PostEffectColorGrading::stagingTable(), 0, 0, 0), c.texel000);
        else
            EXPECT_TRUE(PostEffectColorGrading::stagingTable() == before);
    }
    EXPECT_TRUE(testsupport::logHas("Loading LUT failed (file[" + lutFolder + "/small.cube] size to small)"));
    EXPECT_TRUE(testsupport::logHas("Loading LUT failed (file[" + lutFolder + "/missing.cube] size to small)"));
    EXPECT_TRUE(testsupport::logHas("Loading LUT failed (file[" + lutFolder +
                                    "/short.cube] has 2 rows for size 256), the previous table is kept"));
}

TEST_F(ColorGradingTable, MalformedNumbersRefuseTheFileAndKeepTheTableInForce) {
    PostEffectColorGrading effect;
    write("good.cube", cubeText(2, [](int r, int g, int b) { return r + g + b > 1 ? "1 1 1" : "0 0 0"; }));
    ASSERT_TRUE(PostEffectColorGrading::loadLUT(path("good.cube")));
    effect.commitLUT();
    const PostEffectColorGrading::Table good = effect.table();
    struct Bad {
        const char* name;
        std::string text;
        const char* reason;
    };
    const Bad bad[] = {
        {"row.cube", cubeText(2, [](int, int, int) { return "x0.5 0.5 0.5"; }), "invalid stof argument"},
        {"size.cube", cubeText(2, [](int, int, int) { return "0 0 0"; }, "LUT_3D_SIZE two\n"), "invalid stoi argument"},
        {"huge.cube", cubeText(2, [](int, int, int) { return "0 0 0"; }, "LUT_3D_SIZE 99999999999\n"),
         "stoi argument out of range"},
        {"vast.cube", cubeText(2, [](int, int, int) { return "0 0 0"; }, "LUT_3D_SIZE 5000\n"),
         "LUT_3D_SIZE above 256"},
        {"range.cube", cubeText(2, [](int, int, int) { return "0 0 0"; }, "LUT_3D_SIZE 2\nLUT_3D_INPUT_RANGE 0 1e99\n"),
         "stof argument out of range"},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.name);
        write(b.name, b.text);
        EXPECT_FALSE(PostEffectColorGrading::loadLUT(path(b.name)));
        effect.commitLUT();
        EXPECT_TRUE(effect.table() == good);
        EXPECT_TRUE(testsupport::logContains("Loading LUT failed (file[" + lutFolder + "/" + b.name + "] " +
                                             b.reason + ")"));
    }
}

// Only a file whose rows are the identity's, as the shipped default writes them (six decimals),
// marks the effect's table as the identity; a file that fails to load changes nothing.
TEST_F(ColorGradingTable, OnlyAFileOfIdentityRowsMarksTheTableAsTheIdentity) {
    PostEffectColorGrading effect;
    EXPECT_TRUE(effect.tableIsIdentity());
    const auto sixDecimals = [](int n, int r, int g, int b, float redOffset) {
        std::ostringstream row;
        row << std::fixed << std::setprecision(6) << float(r) / float(n - 1) + redOffset << " "
            << float(g) / float(n - 1) << " " << float(b) / float(n - 1);
        return row.str();
    };
    struct Case {
        const char* what;
        int n;
        float redOffset; // added to the red of every row whose red index is 1
        bool identity;
    } cases[] = {{"identity of 16", 16, 0.0f, true}, {"a red a thousandth high", 16, 0.001f, false},
                 {"identity of 2", 2, 0.0f, true},   {"a red below", 5, -0.01f, false},
                 {"identity of 33", 33, 0.0f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write("table.cube", cubeText(c.n, [&](int r, int g, int b) {
                  return sixDecimals(c.n, r, g, b, r == 1 ? c.redOffset : 0.0f);
              }));
        ASSERT_TRUE(PostEffectColorGrading::loadLUT(path("table.cube")));
        effect.commitLUT();
        EXPECT_EQ(effect.tableIsIdentity(), c.identity);
    }
    write("short.cube", cubeText(4, [](int, int, int) { return "0 0 0"; }).substr(0, 300));
    EXPECT_FALSE(PostEffectColorGrading::loadLUT(path("short.cube")));
    effect.commitLUT();
    EXPECT_TRUE(effect.tableIsIdentity());
}

} // namespace
