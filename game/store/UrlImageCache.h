// Turns an image address into a GUI image a window can show: a web address (a workshop
// preview) is downloaded into "previews" once per run, a key with a leading "@" names a local
// file (a mod's icon). The GUI image and its texture bear the key as their name. Downloads
// run one at a time in a routine that the between-frames update resumes.
//
// Threads: the main thread only (GUI handlers and the routine); no lock.
#pragma once

#include <engine/core/TheSingleton.h>

#include <deque>
#include <functional>
#include <memory>
#include <set>
#include <string>

namespace QNL {

struct ImageRequest {
    std::string key;
    // True when the image is registered and can be shown.
    std::function<void(bool)> callback;
    bool cancelled = false;
};

class UrlImageCache : public TheSingleton<UrlImageCache> {
public:
    // Makes "previews" when it is missing.
    UrlImageCache();

    // Answers through the callback: at once for a registered image, a file on disk or a
    // missing local file (false), else after the download.
    void load(const std::string& key, std::function<void(bool)> callback);
    // Destroys the registered images and their textures; the files stay.
    void clearMemory();
    // The current request gets no answer, the queued ones are dropped unanswered.
    void cancelAll();

    // The file of a key: the rest of an "@" key, else "previews/" + the key without ":", "/",
    // backslashes and "?".
    static std::string cachePathOf(const std::string& key);
    static bool isCached(const std::string& key);
    // Registers the key's image from its file. A file that is no PNG, JPEG or TGA image of at
    // most 4096 pixels a side, or that the GUI cannot use, is refused, and removed when it was
    // downloaded (a local file stays).
    bool addImage(const std::string& key);

    std::set<std::string> loadedImages;
    std::shared_ptr<ImageRequest> currentRequest;
    std::deque<ImageRequest> requests;
    bool routineRunning = false;

private:
    void runDownlodingRoutine();
    // One step of the routine: false once the queue is empty.
    bool routineStep();
    // Drives the current request; true while it waits for a download.
    bool processRequest();

    // The current request's download has been started.
    bool requestStarted_ = false;
};

} // namespace QNL
