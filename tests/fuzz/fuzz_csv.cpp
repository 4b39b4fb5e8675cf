// A configuration table (CSV) as the configuration loaders read it, the file's bytes served
// by the file layer's reader. Only the accesses that answer for a missing cell are made: the
// others stop the program by design on a table the game ships wrong.
#include "engine/core/CSVReader.h"
#include "tests/fuzz/FuzzReadFile.h"

#include <boost/tokenizer.hpp>

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20))
        return 0;
    fuzzfile::serve(data, size);
    for (int headerRows : {1, 2}) {
        QNL::CSVReader table;
        // A bad escape throws boost's escaped_list_error, the reader's documented failure.
        try {
            if (!table.readFile(L"cfg/fuzz.csv", headerRows))
                continue;
        } catch (const boost::escaped_list_error&) {
            continue;
        }
        for (int row = 0; row < table.getNumRows() && row < 64; ++row)
            for (int col = 0; col < table.getNumCols(row) && col < 64; ++col)
                table.cellExists(row, col);
        if (table.columnExist("name"))
            table.getColumnIndex("name");
    }
    return 0;
}
