// brk-hlslc: compiles HLSL at build time into a C++ header holding the bytecode.
//   brk-hlslc <input.hlsl> <entry> <profile> <output.h> <symbol> [-I <folder>]...
// Includes are looked up beside the input, then in each -I folder in order. Messages go
// to stderr; errors give exit code 1.
#include <plat/d3dcompiler.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

bool readFile(const std::string& path, std::string* out) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

class FolderIncludes final : public ID3DInclude {
public:
    explicit FolderIncludes(std::vector<std::string> folders) : folders_(std::move(folders)) {}

    HRESULT Open(D3D_INCLUDE_TYPE, LPCSTR name, const void*, const void** data, UINT* bytes) override {
        for (const std::string& folder : folders_) {
            auto text = std::make_unique<std::string>();
            if (readFile(folder + "/" + name, text.get())) {
                *data = text->data();
                *bytes = UINT(text->size());
                open_.push_back(std::move(text));
                return S_OK;
            }
        }
        return E_FAIL;
    }
    HRESULT Close(const void*) override { return S_OK; }

private:
    std::vector<std::string> folders_;
    std::vector<std::unique_ptr<std::string>> open_;
};

int usage() {
    std::fprintf(stderr, "usage: brk-hlslc <input.hlsl> <entry> <profile> <output.h> <symbol> [-I <folder>]...\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 6)
        return usage();
    const std::string input = argv[1], entry = argv[2], profile = argv[3], output = argv[4], symbol = argv[5];
    const size_t slash = input.find_last_of('/');
    std::vector<std::string> folders{slash == std::string::npos ? "." : input.substr(0, slash)};
    for (int i = 6; i < argc; i += 2) {
        if (std::string(argv[i]) != "-I" || i + 1 >= argc)
            return usage();
        folders.push_back(argv[i + 1]);
    }
    std::string source;
    if (!readFile(input, &source)) {
        std::fprintf(stderr, "brk-hlslc: cannot read %s\n", input.c_str());
        return 1;
    }
    FolderIncludes includes(folders);
    ID3DBlob* code = nullptr;
    ID3DBlob* messages = nullptr;
    const std::string name = slash == std::string::npos ? input : input.substr(slash + 1);
    const HRESULT hr = D3DCompile(source.data(), source.size(), name.c_str(), nullptr, &includes, entry.c_str(),
                                  profile.c_str(), D3DCOMPILE_OPTIMIZATION_LEVEL3, 0, &code, &messages);
    if (messages) {
        std::fputs(static_cast<const char*>(messages->GetBufferPointer()), stderr);
        messages->Release();
    }
    if (FAILED(hr))
        return 1;
    const auto* bytes = static_cast<const unsigned char*>(code->GetBufferPointer());
    const size_t size = code->GetBufferSize();
    std::ostringstream out;
    out << "// Made by brk-hlslc from " << name << " (" << entry << ", " << profile << ").\n#pragma once\n\n"
        << "inline constexpr unsigned char " << symbol << "[" << size << "] = {";
    for (size_t i = 0; i < size; ++i)
        out << (i % 16 == 0 ? "\n    " : " ") << unsigned(bytes[i]) << ",";
    out << "\n};\n";
    code->Release();
    std::ofstream file(output, std::ios::binary | std::ios::trunc);
    file << out.str();
    if (!file.flush()) {
        std::fprintf(stderr, "brk-hlslc: cannot write %s\n", output.c_str());
        return 1;
    }
    return 0;
}
