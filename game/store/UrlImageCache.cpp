#include "game/store/UrlImageCache.h"

#include "game/frame/Coroutines.h"
#include "game/store/Curl.h"
#include "game/store/FSUtils.h"

#include <engine/core/Guarded.h>
#include <engine/core/StringUtils.h>

#include <CEGUI/ImageManager.h>
#include <CEGUI/Renderer.h>
#include <CEGUI/System.h>

namespace QNL {

UrlImageCache::UrlImageCache() {
    if (!FSUtils::isDirectory(L"previews"))
        FSUtils::createDirectory(L"previews");
}

std::string UrlImageCache::cachePathOf(const std::string& key) {
    if (!key.empty() && key[0] == '@')
        return key.substr(1);
    std::string name;
    name.reserve(key.size());
    for (char c : key)
        if (c != ':' && c != '/' && c != '\\' && c != '?')
            name.push_back(c);
    return "previews/" + name;
}

bool UrlImageCache::isCached(const std::string& key) {
    return FSUtils::isFile(utf8ToWide(cachePathOf(key)));
}

bool UrlImageCache::addImage(const std::string& key) {
    const std::string path = cachePathOf(key);
    if (!FSUtils::isFile(utf8ToWide(path)))
        return false;
    try {
        CEGUI::ImageManager::getSingleton().addFromImageFile(key, path, "");
    } catch (...) {
        // Only downloaded files go: a local file (a mod's own icon) is not the cache's.
        if (key[0] != '@')
            FSUtils::removeFile(utf8ToWide(path));
        return false;
    }
    loadedImages.insert(key);
    return true;
}

void UrlImageCache::load(const std::string& key, std::function<void(bool)> callback) {
    guardedStep(QNL_HERE, "UrlImageCache.load", [&] {
        if (loadedImages.count(key)) {
            callback(true);
            return;
        }
        if (isCached(key)) {
            callback(addImage(key));
            return;
        }
        // A local file that is missing is not fetched: its name is not an address.
        if (key.empty() || key[0] == '@') {
            callback(false);
            return;
        }
        requests.push_back(ImageRequest{key, std::move(callback), false});
        runDownlodingRoutine();
    });
}

void UrlImageCache::clearMemory() {
    guardedStep(QNL_HERE, "UrlImageCache.clearMemory", [&] {
        CEGUI::ImageManager& images = CEGUI::ImageManager::getSingleton();
        CEGUI::Renderer* renderer = CEGUI::System::getSingleton().getRenderer();
        for (const std::string& key : loadedImages) {
            if (images.isDefined(key))
                images.destroy(key);
            renderer->destroyTexture(key);
        }
        loadedImages.clear();
    });
}

void UrlImageCache::cancelAll() {
    if (currentRequest)
        currentRequest->cancelled = true;
    requests.clear();
}

void UrlImageCache::runDownlodingRoutine() {
    guardedStep(QNL_HERE, "UrlImageCache.runDownlodingRoutine", [&] {
        if (routineRunning)
            return;
        routineRunning = true;
        appendCoroutine([this] { return routineStep(); });
    });
}

bool UrlImageCache::routineStep() {
    for (;;) {
        if (!currentRequest) {
            if (requests.empty()) {
                routineRunning = false;
                return false;
            }
            currentRequest = std::make_shared<ImageRequest>(std::move(requests.front()));
            requests.pop_front();
            requestStarted_ = false;
        }
        bool waiting = false;
        guardedStep(QNL_HERE, "UrlImageCache.processRequest", [&] { waiting = processRequest(); });
        if (waiting)
            return true;
        currentRequest.reset();
    }
}

bool UrlImageCache::processRequest() {
    // The request is held here: its callback may cancel it or queue new ones.
    const std::shared_ptr<ImageRequest> request = currentRequest;
    Curl* curl = Curl::getInstance();
    if (!requestStarted_) {
        if (request->cancelled)
            return false;
        // A download left running by a cancelled request is drained first.
        if (curl->isDownloading())
            return true;
        if (!curl->startDownload(request->key, cachePathOf(request->key)))
            return false;
        requestStarted_ = true;
    }
    if (request->cancelled)
        return false;
    if (curl->isDownloading())
        return true;
    request->callback(curl->succeeded ? addImage(request->key) : false);
    return false;
}

} // namespace QNL
