// The text-to-table rules shared by CSVReader and CSVReaderW.
//
// Lines end at each line feed (the last one needs none). Each line is split into cells by
// boost's escaped_list_separator with "\" as escape, "," as separator and '"' as quote, and
// every carriage return is then removed from every cell. An empty line is a row with no cells.
#pragma once

#include "engine/core/Log.h"

#include <boost/algorithm/string/erase.hpp>
#include <boost/tokenizer.hpp>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace QNL::csv {

template <class Char> using Table = std::vector<std::vector<std::basic_string<Char>>>;

// Splits a line without escape or quote characters: the separator alone decides, exactly as
// escaped_list_separator would.
template <class Char>
std::vector<std::basic_string<Char>> splitPlainLine(const Char* begin, const Char* end) {
    std::vector<std::basic_string<Char>> row;
    if (begin == end)
        return row;
    row.reserve(static_cast<size_t>(std::count(begin, end, Char(','))) + 1);
    for (const Char* cell = begin;;) {
        const Char* comma = std::find(cell, end, Char(','));
        row.emplace_back(cell, comma);
        if (comma == end)
            return row;
        cell = comma + 1;
    }
}

// Appends the rows of text to table. A bad escape throws boost::escaped_list_error; the rows
// before it stay, and the row of the bad line stays empty.
template <class Char> void appendRows(const std::basic_string<Char>& text, Table<Char>& table) {
    using Text = std::basic_string<Char>;
    using Separator = boost::escaped_list_separator<Char>;
    using Tokenizer = boost::tokenizer<Separator, typename Text::const_iterator, Text>;
    const Text carriageReturn(1, Char('\r'));
    const Separator separator(Char('\\'), Char(','), Char('"'));
    table.reserve(table.size() + static_cast<size_t>(std::count(text.begin(), text.end(), Char('\n'))) + 1);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(Char('\n'), start);
        if (end == Text::npos)
            end = text.size();
        table.emplace_back();
        const Char* first = text.data() + start;
        const Char* last = text.data() + end;
        std::vector<Text> row;
        if (std::find_if(first, last, [](Char c) { return c == Char('\\') || c == Char('"'); }) == last) {
            row = splitPlainLine(first, last);
        } else {
            Tokenizer cells(text.begin() + static_cast<std::ptrdiff_t>(start),
                            text.begin() + static_cast<std::ptrdiff_t>(end), separator);
            row.reserve(static_cast<size_t>(std::count(first, last, Char(','))) + 1);
            row.assign(cells.begin(), cells.end());
        }
        for (Text& cell : row)
            if (cell.find(Char('\r')) != Text::npos)
                boost::algorithm::erase_all(cell, carriageReturn);
        table.back() = std::move(row);
        start = end + 1;
    }
}

// header[name of cell i] = i for each non-empty cell of the row; a later column of the same
// name wins.
template <class Char, class NameOf>
void indexHeader(const std::vector<std::basic_string<Char>>& row, std::map<std::string, int>& header,
                 NameOf nameOf) {
    for (size_t i = 0; i < row.size(); ++i)
        if (!row[i].empty())
            header[nameOf(row[i])] = static_cast<int>(i);
}

// The cells of a row; a row past the end is logged and stops the program.
template <class Char> const std::vector<std::basic_string<Char>>& rowAt(const Table<Char>& table, int row) {
    if (static_cast<size_t>(row) >= table.size()) {
        QLOG_STOP << "ROW " << row << " DOESN'T EXISITS";
        stopProgram();
    }
    return table[static_cast<size_t>(row)];
}

// The cell at (row, col); a row or column past the end is logged and stops the program.
template <class Char> const std::basic_string<Char>& cellAt(const Table<Char>& table, int row, int col) {
    const auto& cells = rowAt(table, row);
    if (static_cast<size_t>(col) >= cells.size()) {
        QLOG_STOP << "COLUM DOESN'T EXISITS IN ROW " << row;
        stopProgram();
    }
    return cells[static_cast<size_t>(col)];
}

} // namespace QNL::csv
