#include "game/citizens/AiTask.h"

#include "game/app/Brackenmoor.h"
#include "game/app/SoundEngine.h"
#include "game/world/LiveObject.h"

#include <engine/core/Log.h>

#include <plat/sound.h>

#include <sstream>

namespace QNL {

namespace {

uint32_t aiTaskBlockSize() {
    return 1048576;
}

FixedObjectPool<> aiTaskPool(AiTaskPool::cellSize, aiTaskBlockSize);

void changeTaskCounter(int64_t delta) {
    uint64_t value = AiTask::taskCounter.load();
    while (!AiTask::taskCounter.compare_exchange_weak(value, value + static_cast<uint64_t>(delta))) {
    }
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
    return aiTaskPool.allocate();
}

void AiTaskPool::free(void* cell) {
    aiTaskPool.release(cell);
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
    soundCountdown -= static_cast<int64_t>(ms);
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
