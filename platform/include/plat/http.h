// Non-blocking downloads over HTTP(S) (and file URLs of the offline store), driven by the
// caller's polling: start a transfer, then advance it once per pass until it is over.
//
// Transfers are safe by default: https keeps certificate and host-name checks, only http,
// https and file URLs are taken (redirects only to http and https), an HTTP error status fails
// the transfer, connection and whole-transfer time-outs and a stall limit apply, and a body
// larger than the size cap is cut off as a failure.
//
// Threads: one object belongs to one thread at a time; the object has no lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace plat::net {

struct HttpLimits {
    // Time to connect (and finish the TLS handshake).
    long connectTimeoutMs = 10000;
    // Time for the whole transfer.
    long transferTimeoutMs = 60000;
    // A transfer that receives nothing for this long has stalled and fails.
    long stallTimeoutMs = 15000;
    // Bodies larger than this fail.
    uint64_t maxBytes = 16u << 20;
};

class HttpTransfer {
public:
    // Receives each block of the body; false stops the transfer as a failure.
    using Sink = std::function<bool(const char* data, size_t size)>;

    HttpTransfer();
    ~HttpTransfer();
    HttpTransfer(const HttpTransfer&) = delete;
    HttpTransfer& operator=(const HttpTransfer&) = delete;

    // Starts url into the sink with these limits; false while a transfer runs, for a URL
    // that is empty, and when the transfer engine cannot start it.
    bool start(const std::string& url, Sink sink, const HttpLimits& limits = {});
    // Advances the transfer without waiting; true while it goes on. When it has just ended
    // this answers false and succeeded() tells the outcome.
    bool advance();
    bool running() const;
    // The outcome of the last finished transfer.
    bool succeeded() const;
    // What went wrong with the last finished transfer (empty after a success).
    const std::string& error() const;
    // Bytes the sink received in the current or last transfer.
    uint64_t received() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace plat::net
