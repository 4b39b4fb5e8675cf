// Every text key that the shipped scripts show (hints, names, log lines, buttons) has its text
// in every language of the shipped table: a key without one shows up as the bare key.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::vector<std::string> textsSplit(const std::string& line) {
    std::vector<std::string> fields;
    std::stringstream in(line);
    for (std::string field; std::getline(in, field, ',');)
        fields.push_back(field);
    if (!line.empty() && line.back() == ',')
        fields.emplace_back();
    return fields;
}

} // namespace

TEST(ShippedScriptTextsTest, everyKeyOfTheShippedScriptsHasItsTextInEveryLanguage) {
    const fs::path data = fs::path(BRK_SOURCE_DIR) / "data";
    std::ifstream table(data / "cfg/localization.csv");
    ASSERT_TRUE(table) << "no localization table under " << data;
    std::string line;
    ASSERT_TRUE(std::getline(table, line));
    const std::vector<std::string> languages = textsSplit(line);
    ASSERT_GE(languages.size(), 3u) << line;
    std::map<std::string, std::vector<std::string>> texts;
    while (std::getline(table, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::vector<std::string> fields = textsSplit(line);
        if (!fields.empty())
            texts[fields.front()] = fields;
    }

    const std::regex key("['\"]@([A-Za-z0-9_]+)@['\"]");
    size_t checked = 0;
    for (const fs::directory_entry& file : fs::recursive_directory_iterator(data / "scripts")) {
        if (file.path().extension() != ".lua")
            continue;
        std::ifstream in(file.path());
        const std::string where = fs::relative(file.path(), data).generic_string() + ":";
        for (int number = 1; std::getline(in, line); ++number)
            for (std::sregex_iterator it(line.begin(), line.end(), key), end; it != end; ++it) {
                ++checked;
                const std::string name = (*it)[1].str();
                const auto entry = texts.find(name);
                ASSERT_NE(entry, texts.end()) << "@" << name << "@ at " << where << number << " has no texts";
                for (size_t i = 1; i < languages.size(); ++i)
                    EXPECT_TRUE(i < entry->second.size() && !entry->second[i].empty())
                        << "@" << name << "@ at " << where << number << " has no " << languages[i] << " text";
            }
    }
    EXPECT_GT(checked, 50u);
}
