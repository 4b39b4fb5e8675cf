#include "game/store/Curl.h"

#include "game/store/FSUtils.h"

#include <engine/core/Guarded.h>
#include <engine/core/StringUtils.h>

namespace QNL {

Curl::Curl() = default;

Curl::~Curl() {
    // A download cut off by the end of the program leaves no partial file.
    if (file) {
        std::fclose(file);
        FSUtils::removeFile(utf8ToWide(targetPath));
    }
}

bool Curl::startDownload(const std::string& url, const std::string& path) {
    bool started = false;
    guardedStep(QNL_HERE, "Curl.startDownload", [&] {
        if (downloading)
            return;
        targetPath = path;
        file = std::fopen(path.c_str(), "wb");
        if (!file)
            return;
        std::FILE* target = file;
        const bool running = transfer.start(
            url,
            [target](const char* data, size_t size) { return std::fwrite(data, 1, size, target) == size; },
            limits);
        if (!running) {
            std::fclose(file);
            file = nullptr;
            FSUtils::removeFile(utf8ToWide(path));
            return;
        }
        succeeded = false;
        downloading = true;
        started = true;
    });
    return started;
}

bool Curl::isDownloading() {
    bool running = false;
    guardedStep(QNL_HERE, "Curl.isDownloading", [&] {
        if (!downloading)
            return;
        if (transfer.advance()) {
            running = true;
            return;
        }
        const bool closed = std::fclose(file) == 0;
        file = nullptr;
        downloading = false;
        succeeded = transfer.succeeded() && closed;
        if (!succeeded)
            FSUtils::removeFile(utf8ToWide(targetPath));
    });
    return running;
}

} // namespace QNL
