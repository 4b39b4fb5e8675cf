#include "engine/render/Resource.h"

#include "engine/core/Log.h"
#include "engine/core/WideToNarrow.h"

#include <functional>
#include <thread>

namespace QNL {

bool Resource::isLoaded() const {
    return false;
}

uint64_t Resource::currentThreadId() {
    return static_cast<uint32_t>(std::hash<std::thread::id>()(std::this_thread::get_id()));
}

void Resource::lock() {
    const int32_t before = m_lockCount.fetch_add(1);
    if (before == 0) {
        m_lockThread.store(currentThreadId());
        return;
    }
    // The count is not taken back: the program ends here.
    QLOG_STOP << "Double lock [curr thread:" << currentThreadId() << " , prev thread: " << m_lockThread.load()
              << "]";
}

int Resource::unlock() {
    const int32_t before = m_lockCount.fetch_sub(1);
    if (before == 1)
        return 0;
    QLOG_STOP << "Unlock error!";
    stopProgram();
}

std::string Resource::getNarrowName() const {
    return wideToNarrow(m_name);
}

} // namespace QNL
