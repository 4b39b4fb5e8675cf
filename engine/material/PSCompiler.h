// The job that compiles a scheme pass's pixel shader ("ps_main", "ps_5_0") from the pass text.
#pragma once

#include "engine/material/PixelShader.h"
#include "engine/material/ShemeCompileJob.h"
#include "engine/render/Graphics.h"

#include <string>
#include <utility>

namespace QNL {

class PSCompiler : public ShemeCompileJob<PixelShader> {
public:
    PSCompiler(RefPtr<PixelShader>* target, const std::string& passText, std::string label)
        : ShemeCompileJob("PSCompiler", target, passText, std::move(label)) {}

private:
    RefPtr<PixelShader> create(const std::string& source, const std::string& label) override {
        return Graphics::getInstance()->CreatePixelShader(source, label, "ps_main", "ps_5_0");
    }
};

} // namespace QNL
