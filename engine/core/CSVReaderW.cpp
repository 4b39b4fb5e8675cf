#include "engine/core/CSVReaderW.h"

#include "engine/core/FS.h"
#include "engine/core/Guarded.h"
#include "engine/core/StringUtils.h"
#include "engine/core/WideToNarrow.h"

#include <cstddef>
#include <exception>

namespace QNL {

CSVReaderW::CSVReaderW(const std::wstring& path, int /*headerRows*/) {
    if (!path.empty() && !readFile(path)) {
        QLOG(2) << "Read file [" << wideToNarrow(path) << "] FAILED!";
    }
}

bool CSVReaderW::readFile(const std::wstring& path) {
    const std::string narrowPath = wideToNarrow(path);
    QLOG(0) << "read config [" << narrowPath << "]";
    headerIndex.clear();
    table.clear();
    std::string bytes;
    {
        FileData file = FS::readFile(path);
        if (file.size == 0) {
            QLOG(2) << "File not found [" << narrowPath;
            return false;
        }
        bytes = file.toString();
    }
    // A UTF-8 byte-order mark, as editors save one, opens the file and is not part of its text.
    const size_t skip = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    std::wstring text;
    try {
        text = utf8ToWide(bytes.data() + skip, bytes.size() - skip);
    } catch (const std::exception& e) {
        QLOG(0) << "ERROR! Error [" << e.what() << "] convert text in " << narrowPath;
        return false;
    }
    guardedStepNoStop(QNL_HERE, [&] {
        csv::appendRows(text, table);
        if (table.empty())
            return;
        csv::indexHeader(table.front(), headerIndex,
                         [](const std::wstring& cell) { return wideToUtf8(cell); });
        table.erase(table.begin());
    });
    return true;
}

int CSVReaderW::findColumn(const std::string& name) const {
    auto it = headerIndex.find(name);
    return it == headerIndex.end() ? -1 : it->second;
}

int CSVReaderW::getNumRows() const {
    return static_cast<int>(table.size());
}

int CSVReaderW::getNumCols(int row) const {
    return static_cast<int>(csv::rowAt(table, row).size());
}

bool CSVReaderW::cellExists(int row, int col) const {
    return static_cast<size_t>(row) < table.size() &&
           static_cast<size_t>(col) < table[static_cast<size_t>(row)].size();
}

} // namespace QNL
