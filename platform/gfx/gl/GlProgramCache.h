// Separable GL programs made from translated shader stages, and the program pipelines
// that combine them. Programs are keyed by the translation (the translation cache already
// shares one translation per bytecode), pipelines by their programs.
//
// Thread: render thread only, with the device's context current.
#pragma once

#include <array>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>

namespace plat::shader {
struct GlslStage;
}

namespace plat::gfx::gl {

class GlProgramCache {
public:
    // Programs by stage: vertex, pixel, geometry, hull, domain (0 where unused), or compute alone.
    using Stages = std::array<unsigned, 5>;

    GlProgramCache() = default;
    // GL names that clear() did not delete end with the context.
    ~GlProgramCache() = default;
    GlProgramCache(const GlProgramCache&) = delete;
    GlProgramCache& operator=(const GlProgramCache&) = delete;

    // The linked program; 0 with *error holding the info log when it does not link. For a
    // pixel stage *targets (when given) receives the colour outputs it writes, bit n for
    // SV_Target<n>.
    unsigned program(const std::shared_ptr<const shader::GlslStage>& stage, std::string* error,
                     unsigned* targets = nullptr);
    unsigned pipeline(const Stages& programs);
    unsigned computePipeline(unsigned program);
    // Deletes every program and pipeline.
    void clear();

private:
    struct Program {
        std::shared_ptr<const shader::GlslStage> stage; // keeps the key alive
        unsigned name = 0;
        unsigned targets = 0;
        std::string error;
    };
    std::unordered_map<const shader::GlslStage*, Program> programs_;
    std::map<Stages, unsigned> pipelines_;
    std::unordered_map<unsigned, unsigned> computePipelines_;
};

} // namespace plat::gfx::gl
