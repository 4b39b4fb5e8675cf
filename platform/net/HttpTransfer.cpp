#include "plat/http.h"

#include <curl/curl.h>

#include <chrono>
#include <mutex>

namespace plat::net {

namespace {

using Clock = std::chrono::steady_clock;

void globalInit() {
    static std::once_flag ready;
    std::call_once(ready, [] { curl_global_init(CURL_GLOBAL_ALL); });
}

} // namespace

struct HttpTransfer::State {
    CURL* easy = nullptr;
    CURLM* multi = nullptr;
    bool running = false;
    bool succeeded = false;
    bool sinkRefused = false;
    bool tooLarge = false;
    std::string error;
    uint64_t received = 0;
    HttpLimits limits;
    Sink sink;
    Clock::time_point lastData;

    static size_t write(char* data, size_t size, size_t count, void* user) {
        auto* state = static_cast<State*>(user);
        const size_t length = size * count;
        if (state->received + length > state->limits.maxBytes) {
            state->tooLarge = true;
            return 0;
        }
        state->received += length;
        state->lastData = Clock::now();
        if (length && !state->sink(data, length)) {
            state->sinkRefused = true;
            return 0;
        }
        return length;
    }

    void finish(bool ok, std::string why) {
        curl_multi_remove_handle(multi, easy);
        running = false;
        succeeded = ok;
        error = ok ? std::string() : std::move(why);
        sink = nullptr;
    }
};

HttpTransfer::HttpTransfer() : state_(std::make_unique<State>()) {
    globalInit();
    state_->multi = curl_multi_init();
    state_->easy = curl_easy_init();
}

HttpTransfer::~HttpTransfer() {
    if (state_->running)
        curl_multi_remove_handle(state_->multi, state_->easy);
    if (state_->easy)
        curl_easy_cleanup(state_->easy);
    if (state_->multi)
        curl_multi_cleanup(state_->multi);
}

bool HttpTransfer::start(const std::string& url, Sink sink, const HttpLimits& limits) {
    State& s = *state_;
    if (s.running || url.empty() || !s.easy || !s.multi || !sink)
        return false;
    // A reset keeps the connection cache; every option is set again below.
    curl_easy_reset(s.easy);
    CURL* e = s.easy;
    curl_easy_setopt(e, CURLOPT_URL, url.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https,file");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(e, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1");
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, limits.connectTimeoutMs);
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, limits.transferTimeoutMs);
    curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.maxBytes));
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &State::write);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &s);
    s.sink = std::move(sink);
    s.limits = limits;
    s.received = 0;
    s.sinkRefused = false;
    s.tooLarge = false;
    s.succeeded = false;
    s.error.clear();
    s.lastData = Clock::now();
    if (curl_multi_add_handle(s.multi, e) != CURLM_OK) {
        s.sink = nullptr;
        return false;
    }
    s.running = true;
    return true;
}

bool HttpTransfer::advance() {
    State& s = *state_;
    if (!s.running)
        return false;
    int still = 0;
    if (curl_multi_perform(s.multi, &still) != CURLM_OK) {
        s.finish(false, "transfer engine failed");
        return false;
    }
    if (still > 0) {
        const auto quiet = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - s.lastData);
        if (quiet.count() < s.limits.stallTimeoutMs)
            return true;
        s.finish(false, "stalled");
        return false;
    }
    int left = 0;
    CURLMsg* message = curl_multi_info_read(s.multi, &left);
    const CURLcode code = message && message->msg == CURLMSG_DONE ? message->data.result : CURLE_FAILED_INIT;
    if (code == CURLE_OK) {
        s.finish(true, {});
    } else if (s.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
        s.finish(false, "body larger than the limit");
    } else if (s.sinkRefused) {
        s.finish(false, "the target refused the data");
    } else if (code == CURLE_HTTP_RETURNED_ERROR) {
        long status = 0;
        curl_easy_getinfo(s.easy, CURLINFO_RESPONSE_CODE, &status);
        s.finish(false, "HTTP status " + std::to_string(status));
    } else {
        s.finish(false, curl_easy_strerror(code));
    }
    return false;
}

bool HttpTransfer::running() const {
    return state_->running;
}
bool HttpTransfer::succeeded() const {
    return state_->succeeded;
}
const std::string& HttpTransfer::error() const {
    return state_->error;
}
uint64_t HttpTransfer::received() const {
    return state_->received;
}

} // namespace plat::net
