#include "game/citizens/AiTask.h"

namespace QNL {

namespace {
uint32_t aiTaskBlockSize() {
    return 1048576;
}
FixedObjectPool<> aiTaskPool(AiTaskPool::cellSize, aiTaskBlockSize);
} // namespace

static_assert(sizeof(AiTask) <= AiTaskPool::cellSize, "a task must fit a cell of the task pool");

void* AiTaskPool::allocate() {
    return aiTaskPool.allocate();
}

void AiTaskPool::release(void* cell) {
    aiTaskPool.release(cell);
}

FixedObjectPool<>& AiTaskPool::pool() {
    return aiTaskPool;
}

std::atomic<uint64_t> AiTask::liveCount{0};

AiTask::AiTask(std::string luaClassName) : luaClassName_(std::move(luaClassName)) {
    liveCount.fetch_add(1);
}

AiTask::AiTask(LiveObject* owner) : owner_(owner) {
    liveCount.fetch_add(1);
}

AiTask::~AiTask() {
    liveCount.fetch_sub(1);
}

void AiTask::update(uint64_t elapsedMs) {
    doTask(elapsedMs);
    elapsed_ += elapsedMs;
    soundCountdown_ -= static_cast<int64_t>(elapsedMs);
}

void AiTask::abort() {
    failed_ = true;
}

void AiTask::save(pugi::xml_node node) const {
    node.append_attribute("name").set_value(getTypeName().c_str());
    if (finished_)
        node.append_attribute("fi").set_value(true);
    if (failed_)
        node.append_attribute("fa").set_value(true);
    node.append_attribute("tt").set_value(static_cast<unsigned long long>(elapsed_));
    if (!soundName_.empty())
        node.append_attribute("sp").set_value(soundName_.c_str());
    if (soundCountdown_)
        node.append_attribute("sct").set_value(static_cast<long long>(soundCountdown_));
}

void AiTask::load(pugi::xml_node node) {
    finished_ = node.attribute("fi").as_bool(false);
    failed_ = node.attribute("fa").as_bool(false);
    elapsed_ = node.attribute("tt").as_ullong(0);
    soundName_ = node.attribute("sp").as_string("");
    soundCountdown_ = node.attribute("sct").as_llong(0);
}

} // namespace QNL
