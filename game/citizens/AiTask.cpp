#include "game/citizens/AiTask.h"

#include "game/app/Brackenmoor.h"
#include "game/app/SoundEngine.h"
#include "game/world/LiveObject.h"

#include <engine/core/Log.h>

#include <plat/sound.h>

#include <cstring>
#include <limits>
#include <sstream>
#include <string>

namespace QNL {

namespace {

uint32_t aiTaskBlockSize() {
    return 1048576;
}

FixedObjectPool<> aiTaskPool(AiTaskPool::cellSize, aiTaskBlockSize);

// Cells kept by each thread, so that the simulation batches, which make and drop tasks on every
// worker at once, seldom take the pool's lock: a thread hands out the cells it gave back
// (last first), and takes cells from the pool a run at a time. It keeps two runs of at most
// runCells; a third full run goes back to the pool at once, and all cells when the thread ends.
class ThreadTaskCells {
public:
    static constexpr unsigned runCells = 64;
    static constexpr unsigned refillCells = 32;

    ~ThreadTaskCells() {
        aiTaskPool.releaseCells(current_, count_);
        aiTaskPool.releaseCells(spare_, spare_ ? runCells : 0);
        current_ = spare_ = nullptr;
        count_ = 0;
        // Tasks dropped later on this thread (at the process's exit) go straight to the pool.
        closed_ = true;
    }

    void* take() {
        if (!current_) {
            if (spare_) {
                current_ = spare_;
                count_ = runCells;
                spare_ = nullptr;
            } else if (!closed_) {
                current_ = aiTaskPool.takeFreeCells(refillCells, count_);
            }
            if (!current_)
                return aiTaskPool.allocate();
        }
        void* cell = current_;
        std::memcpy(&current_, cell, sizeof current_);
        --count_;
        return cell;
    }

    void keep(void* cell) {
        if (closed_) {
            aiTaskPool.release(cell);
            return;
        }
        std::memcpy(cell, &current_, sizeof current_);
        current_ = cell;
        if (++count_ < runCells)
            return;
        aiTaskPool.releaseCells(spare_, spare_ ? runCells : 0);
        spare_ = current_;
        current_ = nullptr;
        count_ = 0;
    }

private:
    // The run handed out from, count_ cells linked through their first words.
    void* current_ = nullptr;
    unsigned count_ = 0;
    // A full run of runCells, or null.
    void* spare_ = nullptr;
    bool closed_ = false;
};

thread_local ThreadTaskCells threadTaskCells;

void changeTaskCounter(int64_t delta) {
    // One addition: a retried exchange costs a transfer of the line per retry while the
    // workers make and drop tasks at once.
    AiTask::taskCounter.fetch_add(static_cast<uint64_t>(delta));
}

// "tt" and "sct": decimal text with an optional minus sign; missing or unreadable gives 0.
uint64_t readTaskNumber(const pugi::xml_node& node, const char* key) {
    const std::string text = node.attribute(key).as_string("");
    const bool negative = !text.empty() && text[0] == '-';
    const uint64_t value = parseUInt64W(std::wstring(text.begin() + (negative ? 1 : 0), text.end()));
    return negative ? 0 - value : value;
}

} // namespace

void* AiTaskPool::allocate() {
    return threadTaskCells.take();
}

void AiTaskPool::free(void* cell) {
    threadTaskCells.keep(cell);
}

FixedObjectPool<>& AiTaskPool::pool() {
    return aiTaskPool;
}

std::atomic<uint64_t> AiTask::taskCounter{0};

void* AiTask::operator new(size_t size) noexcept {
    if (size > AiTaskPool::cellSize)
        QLOG_STOP << "AiTask::new(" << size << ") bad size (Task object is bigger than max supported)";
    try {
        return AiTaskPool::allocate();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void AiTask::operator delete(void* cell) noexcept {
    if (cell)
        AiTaskPool::free(cell);
}

AiTask::AiTask(LiveObject* owner_, std::string luaClassName)
    : GameLuaObject(0, std::move(luaClassName)), owner(owner_) {
    changeTaskCounter(1);
}

AiTask::~AiTask() {
    stopSound();
    changeTaskCounter(-1);
}

void AiTask::fail() {
    failed = true;
    if (owner)
        owner->resetTextHint();
}

void AiTask::execute(uint64_t ms) {
    doTask(ms);
    totalTime += ms;
    // A saved countdown near the lowest value stays there instead of overflowing.
    const int64_t lowest = std::numeric_limits<int64_t>::min();
    const uint64_t aboveLowest = static_cast<uint64_t>(soundCountdown) - static_cast<uint64_t>(lowest);
    soundCountdown = ms > aboveLowest ? lowest : static_cast<int64_t>(static_cast<uint64_t>(soundCountdown) - ms);
    if (owner && soundCountdown <= 0 && !soundFile.empty() && (!sound || sound->isFinished()))
        playSound(soundFile);
}

void AiTask::stopSound() {
    if (!sound)
        return;
    sound->stop();
    sound->drop();
    sound = nullptr;
}

void AiTask::playSound(const std::string& file) {
    stopSound();
    SoundEngine* engine = SoundEngine::getInstance();
    if (!engine->hasDevice() || !owner)
        return;
    const D3DXVECTOR2 at = owner->getPos();
    sound = engine->play3D(file, irrklang::vec3df(at.x, owner->getHeight(), at.y), false, true);
    if (!sound)
        return;
    sound->setVolume(soundVolume);
    sound->setIsPaused(false);
    soundCountdown = static_cast<int64_t>(static_cast<float>(sound->getPlayLength()) / sound->getPlaybackSpeed());
}

void AiTask::setSound(const std::string& file) {
    soundFile = file;
    soundCountdown = 0;
}

void AiTask::save(pugi::xml_node& node) const {
    node.append_attribute("name").set_value(getTypeName().c_str());
    if (finished)
        node.append_attribute("fi").set_value("true");
    if (failed)
        node.append_attribute("fa").set_value("true");
    if (!soundFile.empty())
        node.append_attribute("sp").set_value(soundFile.c_str());
    node.append_attribute("tt").set_value(static_cast<unsigned long long>(totalTime));
    node.append_attribute("sct").set_value(static_cast<long long>(soundCountdown));
}

void AiTask::load(const pugi::xml_node& node) {
    finished = node.attribute("fi").as_bool(false);
    failed = node.attribute("fa").as_bool(false);
    soundFile = node.attribute("sp").as_string("");
    totalTime = readTaskNumber(node, "tt");
    soundCountdown = static_cast<int64_t>(readTaskNumber(node, "sct"));
}

uint64_t parseUInt64W(const std::wstring& text) {
    std::wistringstream in(text);
    uint64_t value = 0;
    if (!(in >> value))
        return 0;
    return value;
}

std::wstring uint64ToWString(uint64_t value) {
    std::wostringstream out;
    out << value;
    return out.str();
}

std::wstring int64ToWString(int64_t value) {
    std::wostringstream out;
    out << value;
    return out.str();
}

} // namespace QNL
