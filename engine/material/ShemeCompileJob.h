// What the three compile jobs of a scheme pass share: the target reference on the building
// thread, the HLSL text and the label the shader is named with. Run asks the Graphics
// factory of the stage (through create) and stores what it answers, an empty reference
// when the compile failed.
#pragma once

#include "engine/core/RefPtr.h"
#include "engine/jobs/AsyncJob.h"

#include <string>
#include <utility>

namespace QNL {

template <class ShaderT> class ShemeCompileJob : public AsyncJob {
public:
    ShemeCompileJob(const char* jobName, RefPtr<ShaderT>* target, std::string source, std::string label)
        : AsyncJob(jobName), m_target(target), m_source(std::move(source)), m_label(std::move(label)) {}

    void Run() override {
        const std::string label = m_label;
        *m_target = create(m_source, label);
    }

    const std::string& source() const { return m_source; }

protected:
    virtual RefPtr<ShaderT> create(const std::string& source, const std::string& label) = 0;

private:
    RefPtr<ShaderT>* m_target;
    std::string m_source;
    std::string m_label;
};

} // namespace QNL
