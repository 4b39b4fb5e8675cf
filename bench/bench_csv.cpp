// Reading and parsing a 50 MB CSV table with CSVReader through FS and Trove, from a loose
// file and from a deflated pack. The table is generated in a temporary folder at start; that
// folder is Trove's root for the run.
#include <engine/core/CSVReader.h>
#include <engine/core/FS.h>

#include <plat/testing/vfs.h>
#include <plat/trove.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <string>

namespace {

constexpr size_t tableBytes = 50u << 20;

std::string makeTable() {
    std::string text = "id,name,x,y,z,count,flag,comment\r\n";
    text.reserve(tableBytes + 256);
    std::mt19937 random(5489);
    for (unsigned row = 0; text.size() < tableBytes; ++row) {
        text += std::to_string(row);
        text += ",item_" + std::to_string(random() % 5000);
        for (int axis = 0; axis < 3; ++axis)
            text += "," + std::to_string(static_cast<int>(random() % 200000) - 100000) + "." +
                    std::to_string(random() % 1000);
        text += "," + std::to_string(random() % 100000);
        text += random() % 2 ? ",1" : ",0";
        // Most lines are plain; some quote a comma, a few escape one.
        text += row % 7 == 0    ? ",\"quoted, with comma\"\r\n"
                : row % 13 == 0 ? ",escaped\\, comma\r\n"
                                : ",plain text\r\n";
    }
    return text;
}

void readTable(benchmark::State& state, const wchar_t* path) {
    int64_t bytes = 0;
    for (auto _ : state) {
        QNL::CSVReader table(path, 1);
        benchmark::DoNotOptimize(table.getNumRows());
        bytes += static_cast<int64_t>(QNL::FS::getFileSize(path, nullptr));
        if (table.getNumRows() == 0)
            state.SkipWithError("table not read");
    }
    state.SetBytesProcessed(bytes);
}

void BM_CsvReaderLooseFile(benchmark::State& state) {
    readTable(state, L"tables/big.csv");
}
void BM_CsvReaderPackedFile(benchmark::State& state) {
    readTable(state, L"packed/big.csv");
}

void BM_FSReadFileOnly(benchmark::State& state) {
    int64_t bytes = 0;
    for (auto _ : state) {
        QNL::FileData file = QNL::FS::readFile(L"tables/big.csv");
        bytes += file.size;
        benchmark::DoNotOptimize(file.data.get());
    }
    state.SetBytesProcessed(bytes);
}

BENCHMARK(BM_FSReadFileOnly)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_CsvReaderLooseFile)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_CsvReaderPackedFile)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    std::string folder = (fs::temp_directory_path() / "bench-csv-XXXXXX").string();
    if (!mkdtemp(folder.data())) {
        std::cerr << "cannot make a temporary folder\n";
        return 1;
    }
    fs::current_path(folder);
    {
        std::string text = makeTable();
        fs::create_directories("tables");
        std::ofstream("tables/big.csv", std::ios::binary) << text;
        plat::testing::vfs::writePack("packed.pak", {{"big.csv", text}});
    }
    int checksum = 0;
    if (Trove::get()->AddFolder(L"packed.pak", L"packed", checksum) != TROVE_OK) {
        std::cerr << "cannot mount the pack\n";
        return 1;
    }

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::error_code ignored;
    fs::current_path(fs::temp_directory_path(), ignored);
    fs::remove_all(folder, ignored);
    return 0;
}
