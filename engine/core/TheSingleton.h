// The base of the game's singletons: one process-wide owning pointer per class, filled by
// the first getInstance() and emptied by destroyInstance(). Neither takes a lock.
#pragma once

namespace QNL {

template <class T> class TheSingleton {
public:
    // The instance, made with T's default constructor on first use. A constructor that
    // throws leaves the pointer empty.
    static T* getInstance() {
        if (!instance_)
            instance_ = new T();
        return instance_;
    }
    // Deletes the instance when there is one; a later getInstance() makes a fresh one.
    static void destroyInstance() {
        if (!instance_)
            return;
        delete instance_;
        instance_ = nullptr;
    }
    // The same, under the name the map release uses for the renderers' singletons.
    static void releaseInstance() { destroyInstance(); }
    static bool hasInstance() { return instance_ != nullptr; }

protected:
    TheSingleton() = default;
    ~TheSingleton() = default;

private:
    static inline T* instance_ = nullptr;
};

} // namespace QNL
