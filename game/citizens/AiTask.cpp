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

AiTask::~AiTask() {
    liveCount.fetch_sub(1);
}

} // namespace QNL
