// The job that compiles a scheme pass's vertex shader ("vs_main", "vs_5_0") from the pass text.
#pragma once

#include "engine/material/ShemeCompileJob.h"
#include "engine/material/VertexShader.h"
#include "engine/render/Graphics.h"

#include <string>
#include <utility>

namespace QNL {

class VSCompiler : public ShemeCompileJob<VertexShader> {
public:
    VSCompiler(RefPtr<VertexShader>* target, const std::string& passText, std::string label)
        : ShemeCompileJob("VSCompiler", target, passText, std::move(label)) {}

private:
    RefPtr<VertexShader> create(const std::string& source, const std::string& label) override {
        return Graphics::getInstance()->CreateVertexShader(source, label, "vs_main", "vs_5_0");
    }
};

} // namespace QNL
