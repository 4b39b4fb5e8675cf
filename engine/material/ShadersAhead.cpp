#include "engine/material/ShadersAhead.h"

#include "engine/jobs/AsyncJob.h"
#include "engine/jobs/TaskManager.h"
#include "engine/material/ShaderIncludes.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace QNL {

namespace {

constexpr UINT compileFlags = D3DCOMPILE_PACK_MATRIX_COLUMN_MAJOR | D3DCOMPILE_PREFER_FLOW_CONTROL |
                              D3DCOMPILE_ENABLE_STRICTNESS | D3DCOMPILE_OPTIMIZATION_LEVEL3;

// One request and, once its job is done, its result.
struct AheadCompile {
    std::string source;
    std::string name;
    std::string entry;
    std::string profile;
    HRESULT result = E_FAIL;
    ID3DBlob* code = nullptr;
    ID3DBlob* messages = nullptr;

    bool matches(const std::string& s, const std::string& n, const std::string& e,
                 const std::string& p) const {
        return name == n && entry == e && profile == p && source == s;
    }
    void drop() {
        if (code)
            code->Release();
        if (messages)
            messages->Release();
        code = messages = nullptr;
    }
};

class AheadCompileJob : public AsyncJob {
public:
    explicit AheadCompileJob(std::shared_ptr<AheadCompile> work)
        : AsyncJob("ShaderAhead"), work_(std::move(work)) {}
    void Run() override {
        work_->result = ShadersAhead::compile(work_->source, work_->name, work_->entry, work_->profile,
                                              &work_->code, &work_->messages);
    }

private:
    std::shared_ptr<AheadCompile> work_;
};

struct Started {
    const ShadersAhead* owner;
    std::shared_ptr<AheadCompile> work;
    std::shared_ptr<AsyncJob> job;
};

// The compiles started and not yet taken, of every owner.
struct Store {
    std::mutex mutex;
    std::vector<Started> started;
};

Store& store() {
    static Store& made = *new Store();
    return made;
}

} // namespace

ShadersAhead::~ShadersAhead() {
    std::vector<Started> mine;
    {
        Store& s = store();
        std::lock_guard<std::mutex> lock(s.mutex);
        const auto own = [this](const Started& entry) { return entry.owner == this; };
        std::copy_if(s.started.begin(), s.started.end(), std::back_inserter(mine), own);
        s.started.erase(std::remove_if(s.started.begin(), s.started.end(), own), s.started.end());
    }
    for (Started& entry : mine) {
        entry.job->wait();
        entry.work->drop();
    }
}

void ShadersAhead::start(const std::string& source, const std::string& name, const std::string& entry,
                         const std::string& profile) {
    auto work = std::make_shared<AheadCompile>();
    work->source = source;
    work->name = name;
    work->entry = entry;
    work->profile = profile;
    auto job = std::make_shared<AheadCompileJob>(work);
    {
        Store& s = store();
        std::lock_guard<std::mutex> lock(s.mutex);
        s.started.push_back(Started{this, work, job});
    }
    TaskManager::getInstance()->addTask(job);
}

size_t ShadersAhead::pending() const {
    Store& s = store();
    std::lock_guard<std::mutex> lock(s.mutex);
    return static_cast<size_t>(std::count_if(s.started.begin(), s.started.end(),
                                             [this](const Started& entry) { return entry.owner == this; }));
}

HRESULT ShadersAhead::compile(const std::string& source, const std::string& name, const std::string& entry,
                              const std::string& profile, ID3DBlob** code, ID3DBlob** messages) {
    return D3DCompile(source.data(), source.size(), name.c_str(), nullptr, &ShaderIncludes::handler(),
                      entry.c_str(), profile.c_str(), compileFlags, 0, code, messages);
}

HRESULT ShadersAhead::compileOrTake(const std::string& source, const std::string& name,
                                    const std::string& entry, const std::string& profile, ID3DBlob** code,
                                    ID3DBlob** messages) {
    Started taken{};
    {
        Store& s = store();
        std::lock_guard<std::mutex> lock(s.mutex);
        const auto found = std::find_if(s.started.begin(), s.started.end(), [&](const Started& started) {
            return started.work->matches(source, name, entry, profile);
        });
        if (found != s.started.end()) {
            taken = std::move(*found);
            s.started.erase(found);
        }
    }
    if (!taken.job)
        return compile(source, name, entry, profile, code, messages);
    taken.job->wait();
    AheadCompile& work = *taken.work;
    if (code)
        *code = std::exchange(work.code, nullptr);
    if (messages)
        *messages = std::exchange(work.messages, nullptr);
    work.drop();
    return work.result;
}

} // namespace QNL
