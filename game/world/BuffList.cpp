#include "game/world/BuffList.h"

#include "game/config/BuffConfig.h"
#include "game/config/GameConfig.h"

namespace QNL {

namespace {

uint32_t timeoutOf(const Buff& buff) {
    return static_cast<uint32_t>(buff.config->timeout);
}

} // namespace

void BuffList::update(uint32_t elapsed) {
    bool removed = false;
    {
        std::lock_guard<std::mutex> lock(lock_);
        int i = 0;
        while (i < slotCount && slots_[i].config) {
            Buff& buff = slots_[i];
            const uint32_t timeout = timeoutOf(buff);
            const uint64_t grown = static_cast<uint64_t>(buff.time) + elapsed;
            buff.time = grown < timeout ? static_cast<uint32_t>(grown) : timeout;
            if (buff.time >= timeout) {
                for (int j = i; j + 1 < slotCount; ++j)
                    slots_[j] = slots_[j + 1];
                slots_[slotCount - 1] = Buff();
                removed = true;
                continue;
            }
            ++i;
        }
    }
    if (removed)
        onBuffsChanged();
}

void BuffList::addBuff(const std::string& name, uint32_t elapsed) {
    {
        std::lock_guard<std::mutex> lock(lock_);
        int free = 0;
        while (free < slotCount && slots_[free].config)
            ++free;
        if (free == slotCount)
            return;
        slots_[free].config = name.empty() ? nullptr : &GameConfig::getInstance()->getBuffCfg(name);
        slots_[free].time = elapsed;
    }
    onBuffsChanged();
}

bool BuffList::haveBuff(const std::string& name) const {
    std::lock_guard<std::mutex> lock(lock_);
    for (const Buff& buff : slots_) {
        if (!buff.config)
            break;
        if (buff.config->name == name)
            return true;
    }
    return false;
}

int32_t BuffList::getHappiness() const {
    std::lock_guard<std::mutex> lock(lock_);
    int32_t happiness = 0;
    for (const Buff& buff : slots_) {
        if (!buff.config)
            break;
        if (!buff.config->interpolate) {
            happiness += buff.config->happy;
            continue;
        }
        const uint32_t timeout = timeoutOf(buff);
        // A buff that has no time at all to run gives nothing, nor one past its time (loaded or
        // added so) before the next update drops it.
        if (timeout == 0 || buff.time >= timeout)
            continue;
        const float left = static_cast<float>(timeout - buff.time) / static_cast<float>(timeout);
        happiness += static_cast<int32_t>(left * static_cast<float>(buff.config->happy));
    }
    return happiness;
}

float BuffList::getMoveScale() const {
    std::lock_guard<std::mutex> lock(lock_);
    float scale = 1.0f;
    for (const Buff& buff : slots_) {
        if (!buff.config)
            break;
        scale *= buff.config->moveScale;
    }
    return scale;
}

float BuffList::getWorkScale() const {
    std::lock_guard<std::mutex> lock(lock_);
    float scale = 1.0f;
    for (const Buff& buff : slots_) {
        if (!buff.config)
            break;
        scale *= buff.config->workScale;
    }
    return scale;
}

bool BuffList::isEmpty() const {
    std::lock_guard<std::mutex> lock(lock_);
    return slots_[0].config == nullptr;
}

Buff BuffList::getBuff(int index) const {
    std::lock_guard<std::mutex> lock(lock_);
    return index >= 0 && index < slotCount ? slots_[index] : Buff();
}

void BuffList::save(pugi::xml_node& node) const {
    std::lock_guard<std::mutex> lock(lock_);
    for (const Buff& buff : slots_) {
        if (!buff.config)
            break;
        pugi::xml_node b = node.append_child("b");
        b.append_attribute("t") = buff.time;
        b.append_attribute("n") = buff.config->name.c_str();
    }
}

void BuffList::load(const pugi::xml_node& node) {
    for (const pugi::xml_node b : node.children("b"))
        addBuff(b.attribute("n").as_string(), b.attribute("t").as_uint(0));
}

} // namespace QNL
