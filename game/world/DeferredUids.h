// Ids given later, in an order the owner fixes. Jobs that run side by side and make objects
// would otherwise take ids from the one counter in the order the threads happen to reach it.
// While a Scope is open on a thread, every object made there with a new id waits in its list
// with id 0; number() then hands out the ids from the same counter, in making order.
//
// The list belongs to one job at a time: a scope is opened by the job that fills it, number()
// runs when no scope of it is open. An object that waits must live until it is numbered, or
// end on the thread that made it while the scope is still open.
#pragma once

#include <cstddef>
#include <vector>

namespace QNL {

class BaseObject;

class DeferredUids {
public:
    DeferredUids() = default;
    // Numbers what still waits.
    ~DeferredUids();
    DeferredUids(const DeferredUids&) = delete;
    DeferredUids& operator=(const DeferredUids&) = delete;

    // Opens the list on this thread; the scope that was open before comes back at the end.
    class Scope {
    public:
        explicit Scope(DeferredUids& list);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        DeferredUids* previous_;
    };

    // The waiting objects take their ids from the counter, first made first.
    void number();
    size_t waiting() const { return made_.size(); }

    // For BaseObject: true when the object waits in the list open on this thread.
    static bool defer(BaseObject* object);
    // For BaseObject: an object that ends before its id leaves the list open on this thread.
    static void forget(BaseObject* object);

private:
    std::vector<BaseObject*> made_;
};

} // namespace QNL
