#include "LanguageManager.h"

#include <engine/FS.h>
#include <engine/Log.h>
#include <engine/StringUtils.h>
#include <engine/WideToNarrow.h>

#include <sstream>
#include <vector>

namespace QNL {

LanguageManager* LanguageManager::getInstance() {
    static LanguageManager* manager = new LanguageManager();
    return manager;
}

void LanguageManager::loadFile(const std::wstring& path, const std::wstring& prefix) {
    const std::string text = FS::readFile(path).toString();
    if (text.empty()) {
        QLOG(3) << "Invalid CSV file " << wideToNarrow(path);
        return;
    }
    std::istringstream lines(text);
    std::string line;
    std::vector<std::string> header;
    int column = -1;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::vector<std::string> cells;
        split(line, ',', cells);
        if (header.empty()) {
            header = cells;
            for (size_t i = 0; i < header.size(); ++i)
                if (header[i] == language)
                    column = static_cast<int>(i);
            continue;
        }
        if (cells.empty() || column < 0 || static_cast<size_t>(column) >= cells.size())
            continue;
        keys[prefix + utf8ToWide(cells[0])] = utf8ToWide(cells[static_cast<size_t>(column)]);
    }
}

std::wstring LanguageManager::localize(const std::wstring& text) const {
    std::wstring out;
    size_t pos = 0;
    for (;;) {
        const size_t open = text.find(L'@', pos);
        const size_t close = open == std::wstring::npos ? std::wstring::npos : text.find(L'@', open + 1);
        if (close == std::wstring::npos) {
            out += text.substr(pos);
            return out;
        }
        out += text.substr(pos, open - pos);
        const std::wstring key = text.substr(open + 1, close - open - 1);
        auto it = keys.find(key);
        out += it == keys.end() ? text.substr(open, close - open + 1) : it->second;
        pos = close + 1;
    }
}

} // namespace QNL
