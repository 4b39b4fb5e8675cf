#include "game/save/FileLevel.h"

#include "game/app/WndFunc.h"
#include "game/frame/Coroutines.h"
#include "game/map/GameMap.h"
#include "game/map/LevelLoadProgress.h"
#include "game/save/MapSaveData.h"
#include "game/save/ShareDataServer.h"
#include "game/save/XmlMemoryWriter.h"
#include "game/ui/WindowFunctions.h"
#include "game/ui/WindowLoading.h"
#include "game/ui/WindowManager.h"

#include <engine/core/Guarded.h>
#include <engine/core/Log.h>

#include <CEGUI/Window.h>

#include <pugixml.hpp>

#include <chrono>
#include <memory>
#include <vector>

namespace QNL {

namespace fileleveldetail {

bool fail(const std::string& code) {
    const uint32_t memory = getAppMemUsage();
    QLOG(0) << "ERROR! Can't load, error: " << code << ", mem: " << memory;
    showLoadError(code, memory);
    return false;
}

std::string parseFailure(const char* prefix, const pugi::xml_parse_result& parsed) {
    return prefix + std::to_string(static_cast<int>(parsed.status)) + ", " + parsed.description();
}

// The steps after the channel exists; false after the report.
bool loadThroughWriter(ShareDataServer& channel, const std::wstring& path, SaveFileHeader* header,
                       LevelLoadProgress* progress) {
    guardedStep(QNL_HERE, "LOAD(run)", [&] { startSaverProcess(saverLoadParameters(path)); });
    std::unique_ptr<MapSaveData> reader;
    guardedStep(QNL_HERE, "LOAD(getLandSize)", [&] { reader = std::make_unique<MapSaveData>(channel); });
    if (reader->getLandSize() == 0)
        return fail("12 " + channel.error);
    // From here every way out ends the writer's run first.
    auto end = [&](const std::string& code) {
        reader->end();
        return fail(code);
    };
    pugi::xml_document level;
    std::string failure;
    guardedStep(QNL_HERE, "LOAD(xml)", [&] {
        uint32_t size = 0;
        const uint8_t* block = reader->waitData(3, size);
        if (!block) {
            failure = "31";
            return;
        }
        if (size >= levelXmlBufferSize) {
            failure = "13 (" + std::to_string(size) + ") ";
            return;
        }
        checkedCopy(levelXmlBuffer, block, size);
        const pugi::xml_parse_result parsed =
            level.load_buffer_inplace(levelXmlBuffer, size, pugi::parse_default, pugi::encoding_utf16_le);
        if (!parsed)
            failure = parseFailure("14, xml: ", parsed);
    });
    if (!failure.empty())
        return end(failure);
    pugi::xml_document info;
    guardedStep(QNL_HERE, "LOAD(info)", [&] {
        // Copied out of the view first: the parser reads its text twice.
        std::vector<uint8_t> block;
        if (!reader->waitData(1, block)) {
            failure = "32";
            return;
        }
        const pugi::xml_parse_result parsed =
            info.load_buffer(block.data(), block.size(), pugi::parse_default, pugi::encoding_utf16_le);
        if (!parsed)
            failure = parseFailure("15, xml:  ", parsed);
    });
    if (!failure.empty())
        return end(failure);
    if (header)
        guardedStep(QNL_HERE, "LOAD(header)", [&] {
            uint32_t size = 0;
            const uint8_t* block = reader->waitData(104, size);
            if (!block)
                failure = "33";
            else if (size != SaveFileHeader::size)
                failure = "16";
            else
                checkedCopy(header, block, SaveFileHeader::size);
        });
    if (!failure.empty())
        return end(failure);
    int result = 0;
    guardedStep(QNL_HERE, "LOAD(loadLevel)", [&] {
        GameMap* map = GameMap::getInstance();
        if (progress) {
            result = map->loadLevel(level, info, reader.get(), *progress);
        } else {
            LevelLoadProgress bar(WindowManager::hasInstance() ? WindowManager::getInstance()->getLoadingWindow()
                                                               : nullptr);
            result = map->loadLevel(level, info, reader.get(), bar);
        }
    });
    reader->end();
    if (result != 0) {
        fail("34 " + std::to_string(result));
        guardedStep(QNL_HERE, "LOAD(releaseMap)", [] { GameMap::getInstance()->releaseMap(); });
        return false;
    }
    return true;
}

} // namespace fileleveldetail

bool FileLevel::load(const std::wstring& path, SaveFileHeader* header, LevelLoadProgress* progress) {
    using namespace fileleveldetail;
    const auto start = std::chrono::steady_clock::now();
    QLOG(0) << "START LEVEL LOAD (mem: " << getAppMemUsage() << ")";
    bool loaded = false;
    guardedStep(QNL_HERE, "LOAD", [&] {
        ShareDataServer channel;
        guardedStep(QNL_HERE, "LOAD(clear proccess)", [] { killProcessByName(saverProgramName); });
        bool created = false;
        guardedStep(QNL_HERE, "LOAD(init)", [&] { created = channel.create(); });
        if (!created) {
            fail("11 " + channel.error);
            return;
        }
        loaded = loadThroughWriter(channel, path, header, progress);
    });
    if (!loaded)
        return false;
    const float milliseconds =
        std::chrono::duration<float, std::milli>(std::chrono::steady_clock::now() - start).count();
    QLOG(0) << "END LEVEL LOAD (time: " << milliseconds << ", mem: " << getAppMemUsage() << ")";
    return true;
}

void showLoadError(const std::string& code, uint32_t memoryMiB) {
    const std::string text = "@load_error@ (code: " + code + ", mem: " + std::to_string(memoryMiB) + ")";
    postCoroutine([text] {
        guardedStep(QNL_HERE, "showLoadError", [&text] {
            if (WindowLoading* loading = WindowManager::getInstance()->getLoadingWindow())
                loading->getRoot()->setVisible(false);
            showInGameMenu();
            WindowManager::getInstance()->setPendingMessage(text);
        });
        return false;
    });
}

} // namespace QNL
