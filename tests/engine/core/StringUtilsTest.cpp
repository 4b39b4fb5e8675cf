#include <engine/core/StringUtils.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

using namespace QNL;

namespace {

struct SplitCase {
    std::string text;
    std::vector<std::string> pieces;
};

} // namespace

TEST(StringUtils, splitCutsAtEverySeparatorButAddsNoTrailingEmptyPiece) {
    const SplitCase cases[] = {
        {"a,,b", {"a", "", "b"}}, {"", {}},    {"a", {"a"}},     {"a,b,", {"a", "b"}},
        {",a", {"", "a"}},        {",", {""}}, {",,", {"", ""}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> out;
        split(c.text, ',', out);
        EXPECT_EQ(out, c.pieces) << "text: [" << c.text << "]";
    }
}

TEST(StringUtils, splitAppendsToWhatTheVectorHolds) {
    std::vector<std::string> out{"kept"};
    split("x|y", '|', out);
    EXPECT_EQ(out, (std::vector<std::string>{"kept", "x", "y"}));
}

TEST(StringUtils, splitWCutsWideTextTheSameWay) {
    std::vector<std::wstring> out;
    splitW(L"\u00e4,,\U0001F600,", L',', out);
    EXPECT_EQ(out, (std::vector<std::wstring>{L"\u00e4", L"", L"\U0001F600"}));
}

TEST(StringUtils, splitInTwoCutsAtTheFirstSeparator) {
    std::string head = "h", tail = "t";
    EXPECT_TRUE(splitInTwo("key value more", " ", head, tail));
    EXPECT_EQ(head, "key");
    EXPECT_EQ(tail, "value more");

    EXPECT_TRUE(splitInTwo("a|", "|", head, tail));
    EXPECT_EQ(head, "a");
    EXPECT_EQ(tail, "");

    EXPECT_TRUE(splitInTwo("|b", "|", head, tail));
    EXPECT_EQ(head, "");
    EXPECT_EQ(tail, "b");
}

TEST(StringUtils, splitInTwoWithoutSeparatorLeavesHeadAndTail) {
    std::string head = "h", tail = "t";
    EXPECT_FALSE(splitInTwo("keyvalue", " ", head, tail));
    EXPECT_EQ(head, "h");
    EXPECT_EQ(tail, "t");
}

TEST(StringUtils, splitInTwoMayWriteIntoItsOwnText) {
    std::string text = "key value", tail;
    EXPECT_TRUE(splitInTwo(text, " ", text, tail));
    EXPECT_EQ(text, "key");
    EXPECT_EQ(tail, "value");
}

TEST(StringUtils, replaceFirstReplacesOnlyTheFirstOccurrence) {
    struct Case {
        std::string text, from, to;
        bool replaced;
        std::string result;
    };
    const Case cases[] = {
        {"a-b-c", "-", "+", true, "a+b-c"}, {"abc", "x", "y", false, "abc"}, {"abc", "", "<", true, "<abc"},
        {"abcabc", "abc", "", true, "abc"}, {"", "a", "b", false, ""},
    };
    for (const auto& c : cases) {
        std::string text = c.text;
        EXPECT_EQ(replaceFirst(text, c.from, c.to), c.replaced) << c.text;
        EXPECT_EQ(text, c.result) << c.text;
    }
    std::wstring wide = L"x\u00e9x\u00e9";
    EXPECT_TRUE(replaceFirstW(wide, L"\u00e9", L"e"));
    EXPECT_EQ(wide, L"xex\u00e9");
    EXPECT_FALSE(replaceFirstW(wide, L"q", L"e"));
}

TEST(StringUtils, utf8ToWideGivesOneWideCharacterPerCodePoint) {
    EXPECT_EQ(utf8ToWide(std::string("")), L"");
    EXPECT_EQ(utf8ToWide(std::string("plain")), L"plain");
    EXPECT_EQ(utf8ToWide(std::string("\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80")), L"\u00e4\u20ac\U0001F600");
    EXPECT_EQ(utf8ToWide("\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80"), L"\u00e4\u20ac\U0001F600");
    EXPECT_EQ(utf8ToWide(std::string("a\0b", 3)), std::wstring(L"a\0b", 3));
}

TEST(StringUtils, malformedUtf8GivesErrorTextOrThrows) {
    const char* const malformed[] = {
        "\x80",             // stray continuation byte
        "ab\xBF",           // stray continuation byte after text
        "\xC3",             // cut short
        "\xE2\x82",         // cut short
        "\xC0\xAF",         // overlong
        "\xE0\x80\xAF",     // overlong
        "\xED\xA0\x80",     // surrogate
        "\xF4\x90\x80\x80", // above U+10FFFF
        "\xFF",             // never a lead byte
        "\xC3\x41",         // missing continuation
    };
    for (const char* text : malformed) {
        EXPECT_EQ(utf8ToWide(std::string(text)), L"*error*") << text;
        EXPECT_THROW(utf8ToWide(text), std::range_error) << text;
    }
}

TEST(StringUtils, wideToUtf8EncodesEveryScalarValue) {
    const std::wstring text = L"a\u00e4\u20ac\U0001F600\U0010FFFF";
    const std::string utf8 = "a\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF";
    EXPECT_EQ(wideToUtf8(text), utf8);
    EXPECT_EQ(wideToUtf8(text.c_str()), utf8);
    EXPECT_EQ(utf8ToWide(wideToUtf8(text)), text);
}

TEST(StringUtils, wideToUtf8ThrowsOnCharactersThatAreNoCodePoint) {
    const wchar_t bad[] = {static_cast<wchar_t>(0xD800), static_cast<wchar_t>(0xDFFF),
                           static_cast<wchar_t>(0x110000), static_cast<wchar_t>(-1)};
    for (wchar_t c : bad) {
        const std::wstring text = std::wstring(L"ok") + c;
        EXPECT_THROW(wideToUtf8(text), std::range_error) << static_cast<long>(c);
        EXPECT_THROW(wideToUtf8(text.c_str()), std::range_error) << static_cast<long>(c);
    }
}

TEST(StringUtils, isNumberAcceptsOnlyDecimalDigits) {
    const std::pair<const char*, bool> cases[] = {
        {"", false},   {"007", true}, {"-1", false}, {"+1", false},  {"1.5", false},
        {" 1", false}, {"1 ", false}, {"0", true},   {"12a", false}, {"9876543210", true},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(isNumber(text), expected) << "[" << text << "]";
}

TEST(StringUtils, createDirectoriesCreatesEveryFolderAlongThePath) {
    namespace fs = std::filesystem;
    createDirectories("save//");
    EXPECT_TRUE(fs::is_directory("save"));

    createDirectories("a/b/c");
    EXPECT_TRUE(fs::is_directory("a/b/c"));

    createDirectories("a/b/d/");
    EXPECT_TRUE(fs::is_directory("a/b/d"));
    EXPECT_TRUE(fs::is_directory("a/b/c"));

    const auto perms = fs::status("a/b/d").permissions();
    EXPECT_EQ(perms & (fs::perms::group_write | fs::perms::others_write), fs::perms::none);
}

TEST(StringUtils, createDirectoriesIgnoresFailures) {
    namespace fs = std::filesystem;
    {
        std::ofstream("file") << "x";
    }
    createDirectories("file/sub/");
    EXPECT_TRUE(fs::is_regular_file("file"));
    EXPECT_FALSE(fs::exists("file/sub"));
}
