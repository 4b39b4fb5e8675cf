// Fire, smoke and the building's emitter. (Stand-in: the flag and the shared gradients.)
#include "game/buildings/Building.h"

#include <engine/core/FS.h>
#include <engine/core/Guarded.h>

#include <pugixml.hpp>

#include <algorithm>

namespace QNL {

std::vector<EmitterParam> smokeEmitterParams;
std::vector<EmitterParam> fireEmitterParams;

namespace {

std::mutex emitterMutex;

// The "color" keys of a gradient file, sorted by position; nothing when the file is absent.
void loadGradient(const std::wstring& path, std::vector<EmitterParam>& keys) {
    if (!FS::fileExists(path))
        return;
    const FileData file = FS::readFile(path);
    pugi::xml_document document;
    if (!document.load_buffer(file.data.get(), file.size))
        return;
    keys.clear();
    for (pugi::xml_node color : document.child("gradient").children("color")) {
        EmitterParam key;
        key.pos = color.attribute("pos").as_float();
        key.r = color.attribute("r").as_float();
        key.g = color.attribute("g").as_float();
        key.b = color.attribute("b").as_float();
        key.a = color.attribute("a").as_float();
        keys.push_back(key);
    }
    std::stable_sort(keys.begin(), keys.end(),
                     [](const EmitterParam& l, const EmitterParam& r) { return l.pos < r.pos; });
}

} // namespace

void Building::startFire() {
    setFlag(BURNING);
}

void Building::updateEmitters() {}

void Building::stopFireSound() {
    fireSound = nullptr;
}

void Building::deleteEmitter() {}

void Building::ensureEmiterLoaded() {
    guardedStep(QNL_HERE, "Building.ensureEmiterLoaded", [&] {
        std::lock_guard<std::mutex> lock(emitterMutex);
        if (emitterLoaded)
            return;
        if (smokeEmitterParams.empty())
            loadGradient(L"cfg/grad/smoke.xml", smokeEmitterParams);
        if (fireEmitterParams.empty())
            loadGradient(L"cfg/grad/fire.xml", fireEmitterParams);
        emitterLoaded = true;
    });
}

} // namespace QNL
