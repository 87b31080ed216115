/*
 * One connection to the `zorvsim serve` daemon: a request out, its reply
 * back, one round trip per call, safe to use from several threads (calls
 * are serialized on the connection). A broken connection is closed and,
 * on request, made again; each new connection gets a new epoch, so that
 * handles opened over an earlier one can be told apart.
 */
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "simproto.h"

namespace zorvsim {

class Client {
public:
    explicit Client(std::string path = std::string());
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    const std::string& path() const { return path_; }
    void setPath(const std::string& path);

    /* Connects when not connected (and says hello). */
    bool connect();
    bool connected();
    /* Closes the connection (the daemon then drops this process's handles). */
    void disconnect();
    /* Around fork: the child forgets the connection without a word to the
     * daemon (the socket is its parent's) and opens its own when needed. */
    void forkPrepare() { mu_.lock(); }
    void forkParent() { mu_.unlock(); }
    void forkChild();
    uint64_t epoch();

    enum Result { Done, Failed, Stale };
    /* One round trip. With reconnect, a closed connection is made again
     * first. Failed when the daemon cannot be reached or the connection
     * broke (the connection is then closed); Stale when needEpoch is not 0
     * and the connection is not that epoch's (nothing is sent). */
    Result call(const proto::Request& rq, const void* payload, size_t n, proto::Reply& rp, std::vector<uint8_t>* out,
                bool reconnect, uint64_t needEpoch = 0);

private:
    bool connectLocked();
    void closeLocked();

    std::mutex mu_;
    std::string path_;
    int fd_ = -1;
    uint64_t epoch_ = 0;
    std::vector<uint8_t> buf_;
};

}  // namespace zorvsim
