#include "game/frame/Coroutines.h"

#include <mutex>
#include <utility>

namespace QNL {

namespace {

std::mutex postedMutex;
std::vector<Coroutine::Body> posted;

std::vector<Coroutine::Body> takePosted() {
    std::lock_guard<std::mutex> lock(postedMutex);
    std::vector<Coroutine::Body> taken;
    taken.swap(posted);
    return taken;
}

} // namespace

Coroutine::Coroutine(Body body) : body_(std::move(body)) {
    if (body_)
        resume();
}

void Coroutine::resume() {
    live_ = false;
    live_ = body_();
}

CoroutineList& getCoroutines() {
    static CoroutineList list;
    return list;
}

void appendCoroutine(Coroutine::Body body) {
    auto made = std::make_unique<Coroutine>(std::move(body));
    getCoroutines().push_back(std::move(made));
}

void postCoroutine(Coroutine::Body body) {
    std::lock_guard<std::mutex> lock(postedMutex);
    posted.push_back(std::move(body));
}

size_t postedCoroutineCount() {
    std::lock_guard<std::mutex> lock(postedMutex);
    return posted.size();
}

void updateCoroutines() {
    for (Coroutine::Body& body : takePosted())
        appendCoroutine(std::move(body));
    CoroutineList& list = getCoroutines();
    size_t index = 0;
    while (index < list.size()) {
        if (list[index] && list[index]->isLive()) {
            Coroutine* current = list[index].get();
            ++index;
            current->resume();
        } else {
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(index));
        }
    }
}

void clearCoroutines() {
    takePosted();
    getCoroutines().clear();
}

} // namespace QNL
