// Material schemes, per shipped scheme (data/msm): reading the file text into nodes and
// connections, and generating the code lines of both passes from the output node; building
// every shipped scheme into shaders with the shader cache cold and warm on pools of 1, 3
// (the shipped pool) and all-core workers; and each pass shader of a shipped scheme through
// HLSL -> SPIR-V (D3DCompile) and SPIR-V -> GLSL (the translation cache, cold).
#include "bench/BenchWorkFolder.h"
#include "engine/core/FS.h"
#include "engine/core/Log.h"
#include "engine/material/MaterialSheme.h"
#include "engine/render/Graphics.h"

#include "platform/shader/Glsl.h"

#include <plat/d3dcompiler.h>
#include <plat/trove.h>

#include <benchmark/benchmark.h>


#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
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

// The built packs of schemes and shaders, mounted once in a folder of the process.
bool benchMountPacks() {
    static const bool mounted = [] {
        namespace fs = std::filesystem;
        const fs::path folder = benchfolder::enter("bench_material");
        for (const char* pack : {"msm.pak", "shaders.pak"})
            fs::copy_file(fs::path(BRK_PACKS_DIR) / pack, folder / pack,
                          fs::copy_options::overwrite_existing);
        QNL::openLogFile();
        int checksum = 0;
        return Trove::get()->AddFolder(L"msm.pak", L"msm", checksum) == TROVE_OK &&
               Trove::get()->AddFolder(L"shaders.pak", L"shaders", checksum) == TROVE_OK;
    }();
    return mounted;
}

std::vector<std::wstring> benchShemeNames() {
    std::vector<std::wstring> names, schemes;
    Trove::get()->GetFiles(L"msm", names);
    for (const std::wstring& name : names)
        if (name.size() > 4 && name.compare(name.size() - 4, 4, L".msm") == 0)
            schemes.push_back(L"msm/" + name);
    return schemes;
}

// A fresh Graphics (empty shader cache) whose "ShaderCompiler" pool has the given workers.
void benchFreshGraphics(unsigned workers) {
    QNL::Graphics::destroyInstance();
    QNL::Graphics::getInstance();
    delete QNL::shaderCompilerPool;
    QNL::shaderCompilerPool = new QNL::JobExecutorPool("ShaderCompiler", workers);
}

unsigned benchWorkers(const benchmark::State& state) {
    return state.range(0) > 0 ? unsigned(state.range(0)) : std::max(1u, std::thread::hardware_concurrency());
}

// Every shipped scheme loaded and built (both passes, three stages each) into a Graphics
// whose shader cache starts empty each iteration.
void BM_BuildShippedShemesCold(benchmark::State& state) {
    if (!benchMountPacks()) {
        state.SkipWithError("packs");
        return;
    }
    const std::vector<std::wstring> names = benchShemeNames();
    for (auto _ : state) {
        state.PauseTiming();
        benchFreshGraphics(benchWorkers(state));
        state.ResumeTiming();
        for (const std::wstring& name : names)
            benchmark::DoNotOptimize(QNL::Graphics::getInstance()->LoadMatSheme(0, name).get());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(names.size()));
    QNL::Graphics::destroyInstance();
}
BENCHMARK(BM_BuildShippedShemesCold)->Arg(1)->Arg(3)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same schemes built again while their shaders are held (as their materials hold them):
// every text is found in the shader cache by its checksums.
void BM_BuildShippedShemesWarm(benchmark::State& state) {
    if (!benchMountPacks()) {
        state.SkipWithError("packs");
        return;
    }
    benchFreshGraphics(benchWorkers(state));
    std::vector<QNL::RefPtr<QNL::MaterialSheme>> shemes;
    std::vector<QNL::PassShaderSet> held;
    for (const std::wstring& name : benchShemeNames()) {
        shemes.push_back(QNL::Graphics::getInstance()->LoadMatSheme(0, name));
        held.insert(held.end(), std::begin(shemes.back()->m_passes), std::end(shemes.back()->m_passes));
    }
    for (auto _ : state)
        for (const QNL::RefPtr<QNL::MaterialSheme>& sheme : shemes)
            benchmark::DoNotOptimize(sheme->build());
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(shemes.size()));
    held.clear();
    shemes.clear();
    QNL::Graphics::destroyInstance();
}
BENCHMARK(BM_BuildShippedShemesWarm)->Arg(1)->Arg(3)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

struct BenchPassShader {
    std::string source;
    const char* entry;
    const char* profile;
};

// The G-buffer pass of the terrain scheme as its vertex, pixel and geometry shader texts.
const std::vector<BenchPassShader>& benchTerrainShaders() {
    static const std::vector<BenchPassShader> shaders = [] {
        std::vector<BenchPassShader> made;
        if (!benchMountPacks())
            return made;
        QNL::MaterialSheme sheme(std::wstring(L"msm/terrain.msm"));
        sheme.loadFromFile();
        const QNL::FileData base = QNL::FS::readFile(sheme.m_shaderFile);
        std::wstring baseText;
        for (uint32_t i = 0; i < base.size; ++i)
            baseText.push_back(static_cast<wchar_t>(static_cast<signed char>(base.data[i])));
        sheme.startPassCode(1);
        sheme.addDefine(L"TEXTURE_SLOTS_IN_SHEME 8");
        for (int input = 0; input < 6; ++input)
            sheme.getInputExpression(sheme.m_nodes[0]->m_uid, input);
        std::string text;
        for (const wchar_t c : sheme.passText(baseText))
            text.push_back(static_cast<char>(c));
        made.push_back({text, "vs_main", "vs_5_0"});
        made.push_back({text, "ps_main", "ps_5_0"});
        made.push_back({"#define GS\n" + text, "gs_main", "gs_5_0"});
        return made;
    }();
    return shaders;
}

void BM_PassShaderHlslToSpirv(benchmark::State& state) {
    const std::vector<BenchPassShader>& shaders = benchTerrainShaders();
    if (shaders.empty()) {
        state.SkipWithError("packs");
        return;
    }
    const BenchPassShader& shader = shaders[size_t(state.range(0))];
    state.SetLabel(shader.profile);
    for (auto _ : state) {
        ID3DBlob* code = nullptr;
        ID3DBlob* messages = nullptr;
        const HRESULT hr = D3DCompile(shader.source.data(), shader.source.size(), "bench pass", nullptr,
                                      nullptr, shader.entry, shader.profile, 0, 0, &code, &messages);
        if (messages)
            messages->Release();
        if (FAILED(hr) || !code) {
            state.SkipWithError("D3DCompile failed");
            break;
        }
        benchmark::DoNotOptimize(code->GetBufferPointer());
        code->Release();
    }
}
BENCHMARK(BM_PassShaderHlslToSpirv)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

void BM_PassShaderSpirvToGlsl(benchmark::State& state) {
    const std::vector<BenchPassShader>& shaders = benchTerrainShaders();
    if (shaders.empty()) {
        state.SkipWithError("packs");
        return;
    }
    const BenchPassShader& shader = shaders[size_t(state.range(0))];
    state.SetLabel(shader.profile);
    ID3DBlob* code = nullptr;
    if (FAILED(D3DCompile(shader.source.data(), shader.source.size(), "bench pass", nullptr, nullptr,
                          shader.entry, shader.profile, 0, 0, &code, nullptr)) ||
        !code) {
        state.SkipWithError("D3DCompile failed");
        return;
    }
    plat::shader::GlslCache cache;
    for (auto _ : state) {
        cache.clear();
        std::string error;
        auto stage =
            cache.get(static_cast<const uint8_t*>(code->GetBufferPointer()), code->GetBufferSize(), &error);
        if (!stage) {
            state.SkipWithError(error.c_str());
            break;
        }
        benchmark::DoNotOptimize(stage->source.data());
    }
    code->Release();
}
BENCHMARK(BM_PassShaderSpirvToGlsl)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
