#include "TestFiles.h"
#include "plat/testing/copies.h"

#include <engine/core/Log.h>
#include <engine/core/StringUtils.h>
#include <game/config/LanguageManager.h>
#include <game/app/UserSettings.h>
#include <tests/support/LogMessages.h>

#include <gtest/gtest.h>

#include <algorithm>

using namespace QNL;
using configtest::writeFile;

namespace {

bool hasLine(const std::string& text) {
    const auto lines = testsupport::logMessages();
    return std::find(lines.begin(), lines.end(), text) != lines.end();
}

LanguageManager managerWith(const std::string& locale) {
    LanguageManager m;
    m.locale = locale;
    return m;
}

} // namespace

TEST(LanguageManager, ChoosesTheLanguageFromTheSettingOrTheStore) {
    QNL::openLogFile();
    struct Case { const char* setting; const char* locale; bool error; };
    const Case cases[] = {{"", "en", false}, {"de", "de", false}, {"pt-Br", "pt-Br", false},
                          {"pt-br", "en", true}, {"xx", "en", true}};
    for (const Case& c : cases) {
        UserSettings::clear();
        UserSettings::setValue("Lang", c.setting);
        LanguageManager m;
        m.init();
        EXPECT_EQ(m.locale, c.locale) << c.setting;
        EXPECT_EQ(hasLine(std::string("ERROR! Language identificator not valid: ") + c.setting +
                          " , set default language: en"),
                  c.error)
            << c.setting;
    }
    EXPECT_TRUE(hasLine("LanguageManager locale = [de]"));
    UserSettings::clear();
}

TEST(LanguageManager, ShippedTablesHaveTwoLanguagesAndSwitchingChangesTheTexts) {
    plat::testing::linkToCopy(configtest::shippedData() / "cfg", "cfg");
    UserSettings::clear();
    UserSettings::setValue("Lang", "en");
    LanguageManager en;
    en.init();
    UserSettings::setValue("Lang", "de");
    LanguageManager de;
    de.init();
    UserSettings::clear();
    ASSERT_GT(en.keyTable.size(), 10u);
    EXPECT_EQ(en.keyTable.size(), de.keyTable.size());
    const std::wstring text = L"@bld_House@: @res_logs@";
    EXPECT_EQ(en.localize(text), L"House: Logs");
    EXPECT_EQ(de.localize(text), L"Haus: Stämme");
    // No entry of the shipped German table falls back to English.
    for (const auto& [key, entry] : de.keyTable)
        EXPECT_FALSE(entry.fallback) << wideToUtf8(key);
}

TEST(LanguageManager, LoadsItemTablesWithTheirPrefixAndLogsMissingOnes) {
    QNL::openLogFile();
    writeFile("cfg/localization.csv", "shortCode,en,de\nhello,Hello,Hallo\n");
    writeFile("mods/forest/localization.csv", "shortCode,en,de\nhello,Forest hello,Waldgruss\n");
    writeFile("maps/empty/readme.txt", "x");
    // A mod's table with a bad escape is refused with a line naming it; the rest still loads.
    writeFile("mods/broken/localization.csv", "shortCode,en,de\nbad,Sn\\ow,Schnee\n");
    UserSettings::clear();
    UserSettings::setValue("Lang", "de");
    LanguageManager m;
    m.init();
    UserSettings::clear();
    EXPECT_EQ(m.localize(L"@hello@ / @forest:hello@ / @other:hello@"), L"Hallo / Waldgruss / @other:hello@");
    EXPECT_TRUE(hasLine("Missed localization at maps/empty/localization.csv"));
    EXPECT_TRUE(hasLine("Exception at [runtime_error] reason:[unknown escape sequence]"));
    EXPECT_TRUE(hasLine("Invalid CSV file mods/broken/localization.csv"));
    EXPECT_EQ(m.localize(L"@broken:bad@"), L"@broken:bad@");
    EXPECT_TRUE(hasLine("LanguageManager init finished (2 shortcodes total)"));
}

TEST(LanguageManager, FallbackAndOverrideRules) {
    writeFile("a.csv", "shortCode,en,de\n"
                       "k1,One,\n"        // fallback
                       "k2,Two,Zwei\n"
                       "k3,Three\n"       // row ends before "de": fallback
                       "k4\n"             // too short: skipped
                       ",Empty,Leer\n");  // empty key: skipped
    writeFile("b.csv", "shortCode,en,de\n"
                       "k1,One,Eins\n"    // real translation replaces a fallback
                       "k2,Two2,\n");     // a fallback never replaces a real translation
    LanguageManager m = managerWith("de");
    m.loadFile(L"a.csv", L"");
    EXPECT_TRUE(m.keyTable.at(L"@k1@").fallback);
    EXPECT_EQ(m.keyTable.at(L"@k3@").text, L"Three");
    EXPECT_EQ(m.keyTable.count(L"@k4@"), 0u);
    EXPECT_EQ(m.keyTable.count(L"@@"), 0u);
    m.loadFile(L"b.csv", L"");
    EXPECT_EQ(m.localize(L"@k1@ @k2@"), L"Eins Zwei");
    EXPECT_FALSE(m.keyTable.at(L"@k1@").fallback);

    // With "en" an empty English cell stores an empty text.
    writeFile("c.csv", "shortCode,de,en\ngone,Weg,\n");
    LanguageManager en = managerWith("en");
    en.loadFile(L"c.csv", L"m:");
    EXPECT_EQ(en.localize(L"[@m:gone@]"), L"[]");
}

TEST(LanguageManager, InvalidFilesAddNothing) {
    QNL::openLogFile();
    writeFile("noen.csv", "shortCode,de\nk,v\n");
    writeFile("nocode.csv", "key,en\nk,v\n");
    writeFile("notutf8.csv", "shortCode,en\nk,caf\xe9\n");
    LanguageManager m = managerWith("en");
    m.loadFile(L"noen.csv", L"");
    m.loadFile(L"nocode.csv", L"");
    m.loadFile(L"notutf8.csv", L"");
    m.loadFile(L"missing.csv", L"");
    EXPECT_TRUE(m.keyTable.empty());
    EXPECT_TRUE(hasLine("Invalid CSV file noen.csv"));
    EXPECT_TRUE(hasLine("Invalid CSV file nocode.csv"));
    EXPECT_TRUE(hasLine("Invalid CSV file notutf8.csv"));
    EXPECT_TRUE(hasLine("Invalid CSV file missing.csv"));
}

TEST(LanguageManager, LocalizeReplacesKeys) {
    LanguageManager m = managerWith("en");
    m.addString(L"a", L"A", false);
    m.addString(L"b", L"B", false);
    m.addString(L"k", L"x @j@ y", false);
    m.addString(L"j", L"z", false);
    m.addString(L"loop", L"<@loop@>", false);
    struct Case { const wchar_t* in; const wchar_t* out; };
    const Case cases[] = {
        {L"", L""}, {L"100%", L"100%"}, {L"a@b", L"a@b"}, {L"@unknown@", L"@unknown@"},
        {L"@a@@b@", L"AB"}, {L"@a@b@", L"Ab@"}, {L"@k@", L"x z y"}, {L"@a@ and @a@", L"A and A"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(m.localize(c.in), c.out) << wideToUtf8(c.in);
    // A translation that contains its own key ends after a bounded number of passes.
    const std::wstring looped = m.localize(L"@loop@");
    EXPECT_NE(looped.find(L"<<"), std::wstring::npos);
}

// Translations that hold their own key twice, alone or through each other, double the text every
// pass: the passes end at a bounded length, with the text of the last whole pass.
TEST(LanguageManager, TranslationsThatKeepDoublingStopAtABoundedLength) {
    LanguageManager m = managerWith("en");
    m.addString(L"k", L"@k@@k@", false);
    m.addString(L"a", L"-@b@@b@", false);
    m.addString(L"b", L"@a@", false);
    for (const wchar_t* text : {L"@k@", L"x @a@ y"}) {
        const std::wstring result = m.localize(text);
        EXPECT_LE(result.size(), LanguageManager::maxLocalizedLength) << wideToUtf8(text);
        EXPECT_GT(result.size(), LanguageManager::maxLocalizedLength / 8) << wideToUtf8(text);
    }
    // A text longer than the bound is itself still translated.
    const std::wstring longText = std::wstring(LanguageManager::maxLocalizedLength, L'.') + L"@b@";
    m.addString(L"b", L"B", false);
    EXPECT_EQ(m.localize(longText), std::wstring(LanguageManager::maxLocalizedLength, L'.') + L"B");
}

TEST(LanguageManager, LanguageCodesAndGuiStrings) {
    EXPECT_EQ(getLanguageCode(0), "de");
    EXPECT_EQ(getLanguageCode(4), "pt-Br");
    EXPECT_EQ(getLanguageCode(5), "zh-CN");
    EXPECT_EQ(getLanguageCode(8), "es");
    EXPECT_EQ(getLanguageCode(9), "en");
    EXPECT_EQ(getLanguageCode(-1), "en");
    const std::wstring text = L"Stämme \u4e2d \U0001F600";
    EXPECT_EQ(fromGuiString(toGuiString(text)), text);
}
