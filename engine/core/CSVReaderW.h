// A table of wide text cells read from a UTF-8 CSV file through the virtual file system.
// The first row always names the columns; the names are looked up in their UTF-8 form.
// A UTF-8 byte-order mark at the start of the file is dropped; one anywhere else is text.
//
// Access to a row or column that is not there, and a failed conversion, is logged and stops
// the program. Reading and access are not synchronised.
#pragma once

#include "engine/core/CSVTable.h"
#include "engine/core/CheckedCast.h"

#include <map>
#include <string>
#include <vector>

namespace QNL {

class CSVReaderW {
public:
    using Table = csv::Table<wchar_t>;

    // An empty path gives an empty table without a message. headerRows is accepted and
    // ignored: exactly one header row is taken.
    explicit CSVReaderW(const std::wstring& path = std::wstring(), int headerRows = 1);
    virtual ~CSVReaderW() = default;

    // Replaces the content with the file's. False for a missing or empty file and for text
    // that is not UTF-8. A bad escape sequence is logged and leaves the rows read before it.
    bool readFile(const std::wstring& path);

    // The column of a header name, or -1.
    int findColumn(const std::string& name) const;
    int getNumRows() const;
    // The number of cells of a row; a row past the end is logged and stops the program.
    int getNumCols(int row = 0) const;
    bool cellExists(int row, int col) const;
    const Table& getTable() const { return table; }
    const std::map<std::string, int>& getHeaderindex() const { return headerIndex; }

    template <class T> T getValueAt(int row, int col) const {
        return CheckedCastW<T>(csv::cellAt(table, row, col));
    }

private:
    Table table;
    std::map<std::string, int> headerIndex;
};

} // namespace QNL
