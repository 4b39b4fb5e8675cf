// The base of every engine object that owns Direct3D state (the render device, textures,
// buffers, shaders, pipeline states, queries, meshes, schemes, materials): an intrusive
// count shared through RefPtr, debug names for its Direct3D objects, a resource name, the
// id that its registry gives it, and a use lock.
//
// The use lock detects overlapping use instead of serialising it: a lock while the resource
// is held, by another thread or by the holder itself, writes "Double lock [curr thread:..."
// and stops the program; so does an unlock of a free resource ("Unlock error!"). Nothing ever
// waits on it. Hold it around one call into the resource and never nest it.
#pragma once

#include "engine/core/RefPtr.h"
#include "engine/render/DebugResourceNameHolder.h"

#include <boost/noncopyable.hpp>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

namespace QNL {

class Resource : public RefCountable, public DebugResourceNameHolder, private boost::noncopyable {
public:
    Resource() = default;
    ~Resource() override = default;

    // Whether the resource's data is ready; a resource that loads answers for itself.
    virtual bool isLoaded() const;

    // Takes the use lock; stops the program when it is held already.
    void lock();
    // Gives it back and answers the new count (0); stops the program when it was not held.
    int unlock();
    // Holders of the use lock (0 or 1).
    int lockCount() const { return m_lockCount.load(); }
    // The thread that last took the use lock while it was free (printed by the stop only).
    uint64_t lockThread() const { return m_lockThread.load(); }

    // The registry id: set when the resource is registered, 0 before.
    uint32_t resourceId() const { return static_cast<uint32_t>(m_id); }
    void setResourceId(uint32_t id) { m_id = id; }

    // The resource name: for loaded resources the normalised file path they were loaded from.
    void setName(const std::wstring& name) { m_name = name; }
    const std::wstring& getName() const { return m_name; }
    // The name with each character cut to its low 8 bits.
    std::string getNarrowName() const;
    using DebugResourceNameHolder::getName;
    using DebugResourceNameHolder::setName;

    // A text naming the resource in log lines and debug tools.
    const std::string& debugName() const { return debugName_; }
    void setDebugName(const std::string& name) { debugName_ = name; }

    // A mutex that every resource carries for its own use; the base never locks it.
    std::mutex& mutex() { return m_mutex; }

    // The identifier that the use lock records for the calling thread.
    static uint64_t currentThreadId();

private:
    std::mutex m_mutex;
    std::atomic<int32_t> m_lockCount{0};
    std::atomic<uint64_t> m_lockThread{0};
    uint64_t m_id = 0;
    std::wstring m_name;
    std::string debugName_;
};

} // namespace QNL
