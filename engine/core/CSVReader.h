// A table of narrow text cells read from a CSV file through the virtual file system.
//
//   CSVReader table(L"cfg/resources.csv", 1);        // one header row names the columns
//   float weight = table.getValue<float>(row, "weight");
//
// Every access to a row, column or text that is not there, and every failed conversion, is
// logged and stops the program. Reading and access are not synchronised.
#pragma once

#include "engine/core/CSVTable.h"
#include "engine/core/CheckedCast.h"

#include <map>
#include <string>
#include <vector>

namespace QNL {

// Rows in file order, each the cells of one line; rows may differ in length.
using TableStrings = std::vector<std::vector<std::string>>;

class CSVReader {
public:
    // An empty path gives an empty table without a message.
    explicit CSVReader(const std::wstring& path = std::wstring(), int headerRows = 1);
    virtual ~CSVReader() = default;

    // Replaces the content with the file's. With headerRows > 0 the first row names the
    // columns and the first headerRows rows are removed. False for a missing or empty file.
    // A bad escape sequence throws.
    bool readFile(const std::wstring& path, int headerRows = 1);

    int getColumnIndex(const std::string& name) const;
    bool columnExist(const std::string& name) const;
    int getNumRows() const;
    // The number of cells of a row; a row past the end is logged and stops the program.
    int getNumCols(int row = 0) const;
    bool cellExists(int row, int col) const;
    const TableStrings& getTable() const { return table; }
    TableStrings& getTable() { return table; }
    const std::map<std::string, int>& getHeaderindex() const { return headerIndex; }

    template <class T> T getValueAt(int row, int col) const {
        return CheckedCast<T>(csv::cellAt(table, row, col));
    }
    template <class T> T getValue(int row, const std::string& columnName) const {
        return getValueAt<T>(row, getColumnIndex(columnName));
    }

    // The first row whose cell in the column equals text exactly.
    int findRowWithText(const std::string& columnName, const std::string& text) const;

private:
    TableStrings table;
    std::map<std::string, int> headerIndex;
};

} // namespace QNL
