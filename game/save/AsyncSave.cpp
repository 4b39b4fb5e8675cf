#include "game/save/AsyncSave.h"

#include "game/app/Brackenmoor.h"
#include "game/app/WndFunc.h"
#include "game/frame/Coroutines.h"
#include "game/ui/WindowManager.h"
#include "game/map/GameMap.h"
#include "game/save/SaveBlocks.h"
#include "game/save/SaverLink.h"
#include "game/ui/SaveFolder.h"
#include "game/world/GameStatistics.h"

#include <engine/core/Guarded.h>
#include <engine/core/Log.h>
#include <engine/core/StringUtils.h>
#include <engine/jobs/TaskManager.h>

#include <pugixml.hpp>

namespace QNL {

void AsyncSave::writeStatistics(xml_memory_writer& writer) {
    GameStatistics* statistics = GameStatistics::getInstance();
    statistics->compact();
    pugi::xml_document document;
    statistics->save(document);
    document.save(writer, "\t", pugi::format_indent, pugi::encoding_utf16_le);
    const unsigned char end = 0;
    writer.write(&end, 1);
    --writer.written;
}

void AsyncSave::sendStatistics(ShareDataServer& link) {
    xml_memory_writer writer;
    writeStatistics(writer);
    if (!link.writeShareData(statisticsKey, writer.buffer, writer.written)) {
        QLOG(2) << "ERROR! statistics [" << writer.written << "] do not fit the channel";
    }
}

void showSaveError(const std::string& code) {
    guardedStep(QNL_HERE, "showSaveError", [&] {
        const uint32_t memory = getAppMemUsage();
        QLOG(0) << "ERROR! Can't save, error: " << code << ", mem: " << memory;
        const std::string text = "@save_error@ (code: " + code + ", mem: " + std::to_string(memory) + ")";
        // The pending message belongs to the main thread.
        postCoroutine([text] {
            WindowManager::getInstance()->setPendingMessage(text);
            return false;
        });
    });
}

AsyncSave::AsyncSave(const std::string& name) : AsyncJobWaitDepedencies("AsyncSave") {
    guardedStep(QNL_HERE, "SAVE START", [&] { prepare(name); });
}

AsyncSave::~AsyncSave() = default;

void AsyncSave::fail(const std::string& code) {
    success = false;
    showSaveError(code);
}

void AsyncSave::prepare(const std::string& name) {
    guardedStep(QNL_HERE, "AsyncSave(clear)", [] { killProcessByName(saverProgramName); });
    bool created = false;
    guardedStep(QNL_HERE, "AsyncSave(shareDataServer init)", [&] { created = channel->create(); });
    if (!created)
        return fail("21 " + channel->error);
    // Every block is made now, while the map stands still; the worker only hands them over.
    GameMap* map = GameMap::getInstance();
    const uint32_t userMaps = static_cast<uint32_t>(map->getUserMapNames().size());
    guardedStep(QNL_HERE, "AsyncSave(shareData start)",
                [&] { blocks.push_back(produceSaveBlock(KEY_DATA_INFO)); });
    if (!placeSaveBlock(*channel, blocks.front()))
        return fail("22");
    for (uint32_t key = KEY_DATA_PICTURE; key != KEY_DATA_STATISTICS + 1;
         key = key == 8 + userMaps ? KEY_DATA_STATISTICS : key + 1) {
        guardedStep(QNL_HERE, "AsyncSave(shareData)", [&] { blocks.push_back(produceSaveBlock(key)); });
        if (!blocks.back().ready()) {
            placeSaveBlock(*channel, blocks.back());
            return fail("24");
        }
    }
    // An autosave may come before the save window ever made the folder; the writer does not.
    createDirectories(wideToUtf8(levelsFolder()));
    bool started = false;
    guardedStep(QNL_HERE, "AsyncSave(RUN_SAVER_PROCESS)", [&] {
        started = startSaverProcess(saverSaveParameters(name, map->getLandSize(), userMaps));
    });
    if (!started)
        return fail("23 3");
}

void AsyncSave::transfer() {
    for (size_t next = 1;; ++next) {
        int result = 0;
        guardedStep(QNL_HERE, "AsyncSave(waitData)",
                    [&] { result = channel->wait(ShareDataServer::blockWaitMilliseconds); });
        if (result != 0)
            return fail("23 " + std::to_string(result));
        if (next == blocks.size())
            break;
        uint8_t* shared = nullptr;
        guardedStep(QNL_HERE, "AsyncSave(shareData)",
                    [&] { shared = placeSaveBlock(*channel, blocks[next]); });
        if (!shared)
            return fail("24");
    }
    blocks.clear();
    guardedStep(QNL_HERE, "AsyncSave(writeShareData_S statistics)", [&] {
        channel->writeEndKey();
        QLOG(0) << "SET KEY END";
    });
    const int result = channel->wait(ShareDataServer::blockWaitMilliseconds);
    if (result != 0)
        fail("25 " + std::to_string(result));
}

void AsyncSave::Run() {
    guardedStep(QNL_HERE, "SAVE PROCESS", [&] {
        if (success)
            transfer();
    });
    // The channel's names go with the exchange, before the job counts as done: the next save
    // may make them again at once.
    channel.reset();
}

bool startSaveJob(const std::string& name) {
    auto job = std::make_shared<AsyncSave>(name);
    saveJob = job;
    TaskManager::getInstance()->addTask(saveJob);
    return true;
}

} // namespace QNL
