#include "saver/TestHooks.h"

#include <cstdlib>

namespace {
constexpr uint32_t idleLimit = 150000;
}

uint32_t idleLimitMilliseconds() {
    const char* text = std::getenv("BRK_SAVER_IDLE_LIMIT_MS");
    if (!text || !*text)
        return idleLimit;
    char* end = nullptr;
    unsigned long value = std::strtoul(text, &end, 10);
    return *end == '\0' && value > 0 && value < idleLimit ? static_cast<uint32_t>(value) : idleLimit;
}

std::string writeFaultHook() {
    const char* text = std::getenv("BRK_SAVER_WRITE_FAULT");
    return text ? text : "";
}
