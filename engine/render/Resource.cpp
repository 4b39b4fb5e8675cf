#include "engine/render/Resource.h"

#include "engine/core/Log.h"
#include "engine/core/WideToNarrow.h"

namespace QNL {

void Resource::lock() {
    {
        std::lock_guard<std::mutex> state(stateMutex_);
        const std::thread::id self = std::this_thread::get_id();
        if (lockCount_ > 0 && owner_ != self) {
            QLOG(3) << "Double lock [curr thread:" << self << ", lock thread:" << owner_ << "]";
        }
    }
    mutex_.lock();
    std::lock_guard<std::mutex> state(stateMutex_);
    ++lockCount_;
    owner_ = std::this_thread::get_id();
}

void Resource::unlock() {
    {
        std::lock_guard<std::mutex> state(stateMutex_);
        if (lockCount_ <= 0 || owner_ != std::this_thread::get_id()) {
            QLOG(3) << "Unlock error!";
            return;
        }
        if (--lockCount_ == 0)
            owner_ = std::thread::id();
    }
    mutex_.unlock();
}

void Resource::setName(const std::wstring& name) {
    if (&name != &m_name)
        m_name = name;
}

std::string Resource::getNarrowName() const {
    return wideToNarrow(m_name);
}

int Resource::lockCount() const {
    std::lock_guard<std::mutex> state(stateMutex_);
    return lockCount_;
}

} // namespace QNL
