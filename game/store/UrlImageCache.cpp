#include "game/store/UrlImageCache.h"

#include "game/frame/Coroutines.h"
#include "game/store/Curl.h"
#include "game/store/FSUtils.h"

#include <engine/core/Guarded.h>
#include <engine/core/Log.h>
#include <engine/core/StringUtils.h>

#include <CEGUI/ImageManager.h>
#include <CEGUI/Renderer.h>
#include <CEGUI/System.h>

#include <cstdint>
#include <cstring>
#include <fstream>

namespace QNL {

namespace {

// The largest side of an image the cache registers: the GUI decodes a file whole, so the
// size a downloaded file claims must be bounded before it is decoded.
constexpr uint32_t maxImageSide = 4096;

uint32_t readBigEndian(const unsigned char* bytes, int count) {
    uint32_t value = 0;
    for (int i = 0; i < count; ++i)
        value = (value << 8) | bytes[i];
    return value;
}

// Width and height from the frame header of a JPEG file whose start of image was read.
bool readJpegSize(std::istream& in, uint32_t& width, uint32_t& height) {
    for (;;) {
        if (in.get() != 0xFF)
            return false;
        int marker = in.get();
        while (marker == 0xFF)
            marker = in.get();
        if (marker == EOF || marker == 0xD9 || marker == 0xDA)
            return false;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8))
            continue;
        unsigned char length[2];
        if (!in.read(reinterpret_cast<char*>(length), 2))
            return false;
        const uint32_t size = readBigEndian(length, 2);
        if (size < 2)
            return false;
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            unsigned char header[5];
            if (size < 7 || !in.read(reinterpret_cast<char*>(header), 5))
                return false;
            height = readBigEndian(header + 1, 2);
            width = readBigEndian(header + 3, 2);
            return true;
        }
        if (!in.seekg(static_cast<std::streamoff>(size - 2), std::ios::cur))
            return false;
    }
}

// Width and height from the header of a PNG, JPEG or TGA file (the kinds the GUI decodes);
// false for any other file or a header cut short.
bool readImageSize(const std::string& path, uint32_t& width, uint32_t& height) {
    std::ifstream in(path, std::ios::binary);
    unsigned char head[24] = {};
    in.read(reinterpret_cast<char*>(head), sizeof head);
    const std::streamsize got = in.gcount();
    static const unsigned char pngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (got == 24 && std::memcmp(head, pngSignature, 8) == 0 && std::memcmp(head + 12, "IHDR", 4) == 0) {
        width = readBigEndian(head + 16, 4);
        height = readBigEndian(head + 20, 4);
        return true;
    }
    if (got >= 2 && head[0] == 0xFF && head[1] == 0xD8) {
        in.clear();
        in.seekg(2);
        return readJpegSize(in, width, height);
    }
    // A TGA file has no signature: its image kind (colour-mapped, true-colour or grey, plain
    // or run-length) tells it.
    const unsigned char kind = head[2];
    if (got >= 18 && (kind == 1 || kind == 2 || kind == 3 || kind == 9 || kind == 10 || kind == 11)) {
        width = static_cast<uint32_t>(head[12] | (head[13] << 8));
        height = static_cast<uint32_t>(head[14] | (head[15] << 8));
        return true;
    }
    return false;
}

} // namespace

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
    uint32_t width = 0;
    uint32_t height = 0;
    if (!readImageSize(path, width, height) || width == 0 || height == 0 || width > maxImageSide ||
        height > maxImageSide) {
        // An address is named without its query, which may carry a signature.
        const std::string name = key[0] == '@' ? path : key.substr(0, key.find('?'));
        QLOG(2) << "Image [" << name << "] refused: no PNG, JPEG or TGA image of at most " << maxImageSide << " x "
                << maxImageSide << " pixels";
        if (key[0] != '@')
            FSUtils::removeFile(utf8ToWide(path));
        return false;
    }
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
