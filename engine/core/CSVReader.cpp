#include "engine/core/CSVReader.h"

#include "engine/core/FS.h"
#include "engine/core/WideToNarrow.h"

#include <algorithm>

namespace QNL {

CSVReader::CSVReader(const std::wstring& path, int headerRows) {
    if (!path.empty() && !readFile(path, headerRows)) {
        QLOG(2) << "Read file [" << wideToNarrow(path) << "] FAILED!";
    }
}

bool CSVReader::readFile(const std::wstring& path, int headerRows) {
    const std::string narrowPath = wideToNarrow(path);
    QLOG(0) << "read config [" << narrowPath << "]";
    headerIndex.clear();
    table.clear();
    std::string text = FS::readFile(path).toString();
    if (text.empty()) {
        QLOG(2) << "File not found [" << narrowPath;
        return false;
    }
    // A UTF-8 byte-order mark, as editors save one, opens the file and is not part of its text.
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0)
        text.erase(0, 3);
    csv::appendRows(text, table);
    if (headerRows > 0 && !table.empty()) {
        csv::indexHeader(table.front(), headerIndex, [](const std::string& cell) { return cell; });
        table.erase(table.begin(),
                    table.begin() + std::min<size_t>(static_cast<size_t>(headerRows), table.size()));
    }
    return true;
}

int CSVReader::getColumnIndex(const std::string& name) const {
    auto it = headerIndex.find(name);
    if (it == headerIndex.end()) {
        QLOG_STOP << "Column [" << name << "] doesn't exists";
        stopProgram();
    }
    return it->second;
}

bool CSVReader::columnExist(const std::string& name) const {
    return headerIndex.count(name) != 0;
}

int CSVReader::getNumRows() const {
    return static_cast<int>(table.size());
}

int CSVReader::getNumCols(int row) const {
    return static_cast<int>(csv::rowAt(table, row).size());
}

bool CSVReader::cellExists(int row, int col) const {
    return static_cast<size_t>(row) < table.size() &&
           static_cast<size_t>(col) < table[static_cast<size_t>(row)].size();
}

int CSVReader::findRowWithText(const std::string& columnName, const std::string& text) const {
    const int col = getColumnIndex(columnName);
    const int rows = getNumRows();
    for (int row = 0; row < rows; ++row)
        if (getValueAt<std::string>(row, col) == text)
            return row;
    QLOG_STOP << "text [col=" << columnName << "] not found!";
    stopProgram();
}

} // namespace QNL
