// The checked-resize rule: a container that cannot grow logs what was asked for, with the
// caller's context, and stops the program.
#pragma once

#include "engine/core/Log.h"

#include <cstddef>
#include <exception>
#include <new>
#include <typeinfo>

namespace QNL {

template <class Container> void checkedResize(Container& container, size_t count, const char* context) {
    try {
        container.resize(count);
        return;
    } catch (const std::bad_alloc& e) {
        QLOG(3) << "resize failed, bad_alloc caught: " << e.what() << " [in " << context << "] count=" << count;
    } catch (const std::exception& e) {
        QLOG(3) << "resize failed, bad_alloc caught: " << typeid(e).name() << " [in " << context
                << "] count=" << count;
    } catch (...) {
        QLOG(3) << "Error! CHECKED_RESIZE [in " << context << "] count=" << count;
    }
    stopProgram();
}

} // namespace QNL
