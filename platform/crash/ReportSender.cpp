#include "plat/crash.h"

#include "plat/text.h"

#include <curl/curl.h>

#include <cstdlib>
#include <mutex>

namespace plat::crash {

namespace {

size_t collect(char* data, size_t size, size_t count, void* target) {
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}

} // namespace

ReportSender::ReportSender(const std::wstring&) {}

ReportResult ReportSender::sendCrashReport(const std::wstring&, const std::map<std::wstring, std::wstring>& parameters,
                                           const std::map<std::wstring, std::wstring>& files,
                                           std::wstring* reportCode) {
    const char* target = std::getenv("BRK_CRASH_URL");
    if (!target || !*target)
        return RESULT_FAILED;
    static std::once_flag curlReady;
    std::call_once(curlReady, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

    CURL* curl = curl_easy_init();
    if (!curl)
        return RESULT_FAILED;
    curl_mime* form = curl_mime_init(curl);
    for (const auto& [name, value] : parameters) {
        curl_mimepart* part = curl_mime_addpart(form);
        curl_mime_name(part, base::wideToUtf8(name).c_str());
        const std::string text = base::wideToUtf8(value);
        curl_mime_data(part, text.data(), text.size());
    }
    for (const auto& [name, path] : files) {
        curl_mimepart* part = curl_mime_addpart(form);
        curl_mime_name(part, base::wideToUtf8(name).c_str());
        curl_mime_filedata(part, base::wideToUtf8(path).c_str());
    }
    std::string answer;
    curl_easy_setopt(curl, CURLOPT_URL, target);
    curl_easy_setopt(curl, CURLOPT_MIMEPOST, form);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 30L);
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1");
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer);

    ReportResult result = RESULT_FAILED;
    if (curl_easy_perform(curl) == CURLE_OK) {
        long status = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        if (status >= 200 && status < 300)
            result = RESULT_SUCCEEDED;
        else if (status >= 400 && status < 500)
            result = RESULT_REJECTED;
    }
    curl_mime_free(form);
    curl_easy_cleanup(curl);
    if (reportCode)
        *reportCode = base::utf8ToWide(answer);
    return result;
}

} // namespace plat::crash
