#include "game/save/FileLevel.h"

#include "game/app/WndFunc.h"
#include "game/frame/Coroutines.h"
#include "game/frame/PendingMessage.h"
#include "game/ui/WindowFunctions.h"
#include "game/ui/WindowLoading.h"
#include "game/ui/WindowManager.h"

#include <engine/core/Guarded.h>
#include <engine/core/Log.h>
#include <engine/core/StringUtils.h>

#include <CEGUI/Window.h>

#include <fstream>

namespace QNL {

namespace {

bool fail(const char* code) {
    const uint32_t memory = getAppMemUsage();
    QLOG(0) << "ERROR! Can't load, error: " << code << ", mem: " << memory;
    showLoadError(code, memory);
    return false;
}

} // namespace

bool FileLevel::load(const std::wstring& path, FileSaveHeader* header) {
    (void)header;
    FileSaveHeader read{};
    read.init();
    std::ifstream file(wideToUtf8(path), std::ios::binary);
    if (!file || !read.read(file))
        return fail(codeNoHeader);
    return fail(codeNoLevelReader);
}

void showLoadError(const std::string& code, uint32_t memoryMiB) {
    const std::string text = "@load_error@ (code: " + code + ", mem: " + std::to_string(memoryMiB) + ")";
    postCoroutine([text] {
        guardedStep(QNL_HERE, "showLoadError", [&text] {
            if (WindowLoading* loading = WindowManager::getInstance()->getLoadingWindow())
                loading->getRoot()->setVisible(false);
            showInGameMenu();
            setPendingMessage(text);
        });
        return false;
    });
}

} // namespace QNL
