// Shader compiles started ahead on the task manager's workers. The shader factories compile
// one request of a stage at a time; a caller that knows which shaders it will ask for starts
// their compiles here first, and Shader::compile then takes the finished bytecode of a request
// with the same text, name, entry and profile (waiting for it while it still runs) in place of
// compiling it. The result is the one an in-place compile gives.
//
// A set of compiles belongs to one ShadersAhead object; its end waits for those of its compiles
// that nobody took and drops them. Any thread; the store of started compiles has its own lock.
#pragma once

#include <plat/d3dcompiler.h>
#include <plat/win.h>

#include <cstddef>
#include <string>

namespace QNL {

class ShadersAhead {
public:
    ShadersAhead() = default;
    ~ShadersAhead();
    ShadersAhead(const ShadersAhead&) = delete;
    ShadersAhead& operator=(const ShadersAhead&) = delete;

    // Posts the compile of one request to the task manager.
    void start(const std::string& source, const std::string& name, const std::string& entry,
               const std::string& profile);
    // This object's compiles that nobody has taken yet.
    size_t pending() const;

    // The compile every shader runs: the flags of the factories and the include handler.
    static HRESULT compile(const std::string& source, const std::string& name, const std::string& entry,
                           const std::string& profile, ID3DBlob** code, ID3DBlob** messages);
    // The compile of the request: the one started ahead when there is one (handed over, so a
    // second request compiles anew), else compiled on the calling thread.
    static HRESULT compileOrTake(const std::string& source, const std::string& name, const std::string& entry,
                                 const std::string& profile, ID3DBlob** code, ID3DBlob** messages);
};

} // namespace QNL
