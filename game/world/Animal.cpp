#include "game/world/Animal.h"

#include "game/script/LuaFuncNames.h"

namespace QNL {

namespace {
uint32_t animalBlockSize() {
    return 4194304;
}
} // namespace

FixedObjectPool<> Animal::pool(sizeof(Animal), animalBlockSize, 8);
std::atomic<uint64_t> Animal::liveCount{0};

Animal::Animal() {
    liveCount.fetch_add(1);
}

Animal::~Animal() {
    liveCount.fetch_sub(1);
}

std::vector<std::string> Animal::getLuafuncNames() {
    return getAnimalLuafuncNames();
}

} // namespace QNL
