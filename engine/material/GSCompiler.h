// The job that compiles a scheme pass's geometry shader ("gs_main", "gs_5_0") from
// "#define GS" and the pass text.
#pragma once

#include "engine/material/GeometryShader.h"
#include "engine/material/ShemeCompileJob.h"
#include "engine/render/Graphics.h"

#include <string>
#include <utility>

namespace QNL {

class GSCompiler : public ShemeCompileJob<GeometryShader> {
public:
    GSCompiler(RefPtr<GeometryShader>* target, const std::string& passText, std::string label)
        : ShemeCompileJob("GSCompiler", target, "#define GS\n" + passText, std::move(label)) {}

private:
    RefPtr<GeometryShader> create(const std::string& source, const std::string& label) override {
        return Graphics::getInstance()->CreateGeometryShader(source, label, "gs_main", "gs_5_0");
    }
};

} // namespace QNL
