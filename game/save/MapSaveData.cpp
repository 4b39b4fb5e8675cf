#include "game/save/MapSaveData.h"

#include "game/save/XmlMemoryWriter.h"

#include <engine/core/Guarded.h>
#include <engine/core/Log.h>

namespace QNL {

MapSaveData::MapSaveData(ShareDataServer& channel) : channel_(channel) {
    guardedStep(QNL_HERE, "MapSaveData(construct)", [&] {
        if (channel_.wait(ShareDataServer::answerWaitMilliseconds) != 0)
            return;
        uint8_t* view = static_cast<uint8_t*>(channel_.view);
        checkedReadWord(&version_, view + SaverLink::loadVersionOffset);
        checkedReadWord(&landSize_, view + SaverLink::loadLandSizeOffset);
        requestWord_ = reinterpret_cast<uint32_t*>(view + SaverLink::loadRequestOffset);
        QLOG(0) << "get version: " << version_;
        QLOG(0) << "get land size: " << landSize_;
    });
}

const uint8_t* MapSaveData::waitData(uint32_t key, uint32_t& size) {
    size = 0;
    if (!requestWord_)
        return nullptr;
    int result = 0;
    const uint8_t* data = channel_.requestBlock(key, size, ShareDataServer::blockWaitMilliseconds, &result);
    if (!data) {
        QLOG(0) << "Can't load level, waitData [property]: " << result;
        QLOG(0) << "ERROR! key[" << key << "] cant find segment";
    }
    return data;
}

bool MapSaveData::waitData(uint32_t key, std::vector<uint8_t>& bytes) {
    uint32_t size = 0;
    const uint8_t* data = waitData(key, size);
    if (!data)
        return false;
    bytes.assign(data, data + size);
    return true;
}

void MapSaveData::end() {
    if (requestWord_)
        channel_.endLoad();
}

} // namespace QNL
