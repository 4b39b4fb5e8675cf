#include "TestFiles.h"

#include <engine/core/Log.h>
#include <game/app/UserSettings.h>
#include <game/config/LanguageManager.h>
#include <tests/support/LogMessages.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace QNL;
using configtest::writeFile;

// Tables saved by editors that open the file with a UTF-8 byte-order mark and end lines with
// carriage returns, whichever column comes first.
TEST(LocalizationFile, TablesSavedWithAByteOrderMarkLoad) {
    QNL::openLogFile();
    const std::string bom = "\xef\xbb\xbf";
    writeFile("cfg/localization.csv", bom + "shortCode,en,de\r\nhello,Hello,Hallo\r\n");
    writeFile("mods/forest/localization.csv", bom + "shortCode,en,de\r\ntree,Tree,Baum\r\n");
    writeFile("mods/river/localization.csv", bom + "en,de,shortCode\r\nRiver,Fluss,river\r\n");
    UserSettings::clear();
    UserSettings::setValue("Lang", "de");
    LanguageManager m;
    m.init();
    UserSettings::clear();
    EXPECT_EQ(m.localize(L"@hello@ @forest:tree@ @river:river@"), L"Hallo Baum Fluss");
    const std::vector<std::string> lines = testsupport::logMessages();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) { return line.rfind("Invalid CSV file ", 0) == 0; }),
              0);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "LanguageManager init finished (3 shortcodes total)"), 1);
}
