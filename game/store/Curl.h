// Downloads one file at a time from a URL into a local file without blocking: start it, then
// poll isDownloading once per pass of the caller's loop until it answers false, then read
// `succeeded`. A failed download leaves no file behind.
//
// Secure addresses stay secure (certificates and host names are checked), HTTP error answers
// fail, and the transfer has connection and total time-outs, a stall limit and a size cap
// (`limits`), so one stalled or oversized download cannot hold up the ones after it.
//
// Threads: the main thread (the preview cache's routine); no lock.
#pragma once

#include <engine/core/TheSingleton.h>
#include <plat/http.h>

#include <cstdio>
#include <string>

namespace QNL {

class Curl : public TheSingleton<Curl> {
public:
    Curl();
    ~Curl();

    // False while a download runs or when the file cannot be created.
    bool startDownload(const std::string& url, const std::string& path);
    // Advances the transfer and finishes it when it is over; true while it goes on.
    bool isDownloading();

    // The limits each new download starts with.
    plat::net::HttpLimits limits;

    // The transfer (its one handle is reused for every download).
    plat::net::HttpTransfer transfer;
    bool downloading = false;
    // The last finished download completed without error.
    bool succeeded = false;
    std::FILE* file = nullptr;
    std::string targetPath;
};

} // namespace QNL
