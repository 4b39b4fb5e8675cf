// Material schemes, per shipped scheme (data/msm): reading the file text into nodes and
// connections, and generating the code lines of both passes from the output node.
#include "engine/material/MaterialSheme.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// The shipped schemes as the reader gets them: one wide character per byte.
std::vector<std::wstring> benchShemeTexts() {
    std::vector<std::wstring> texts;
    const std::filesystem::path folder =
        std::filesystem::path(__FILE__).parent_path() / ".." / "data" / "msm";
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() != ".msm")
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::wstring text;
        for (const char c : bytes)
            text.push_back(static_cast<unsigned char>(c) < 0x80 ? c : 0xFF00 | static_cast<unsigned char>(c));
        texts.push_back(text);
    }
    return texts;
}

void generatePasses(QNL::MaterialSheme& sheme) {
    for (int pass = 0; pass < QNL::MaterialSheme::passCount; ++pass) {
        sheme.startPassCode(pass);
        for (int input = 0; input < 6; ++input)
            benchmark::DoNotOptimize(sheme.getInputExpression(sheme.m_nodes[0]->m_uid, input));
    }
}

void BM_ReadShippedShemes(benchmark::State& state) {
    const std::vector<std::wstring> texts = benchShemeTexts();
    for (auto _ : state)
        for (const std::wstring& text : texts) {
            QNL::MaterialSheme sheme;
            benchmark::DoNotOptimize(sheme.LoadFromString(text));
        }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(texts.size()));
}
BENCHMARK(BM_ReadShippedShemes)->Unit(benchmark::kMicrosecond);

void BM_GenerateShippedShemes(benchmark::State& state) {
    const std::vector<std::wstring> texts = benchShemeTexts();
    std::vector<QNL::MaterialSheme*> shemes;
    for (const std::wstring& text : texts) {
        shemes.push_back(new QNL::MaterialSheme());
        shemes.back()->LoadFromString(text);
    }
    for (auto _ : state)
        for (QNL::MaterialSheme* sheme : shemes)
            generatePasses(*sheme);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(shemes.size()));
    for (QNL::MaterialSheme* sheme : shemes)
        delete sheme;
}
BENCHMARK(BM_GenerateShippedShemes)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
