/*
 * Implements the client side of the simulator daemon's socket protocol. Every public method takes
 * mu_, and the *Locked helpers assume it is held. connectLocked opens the socket, requires a
 * private folder when the path lies under the fallback runtime directory, and sends a Hello whose
 * reply must carry the same protocol version. call sends a request header and an optional payload
 * in one sendmsg, retries once on a new connection if sending fails, and reads one reply into
 * buf_. epoch_ rises on every open and close, so a caller tied to an older connection gets Stale.
 */
#include "simclient.h"

#include <cerrno>
#include <cstring>

#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include "simpath.h"

namespace zorvsim {

Client::Client(std::string path) : path_(std::move(path)) {}

Client::~Client()
{
    std::lock_guard<std::mutex> lk(mu_);
    closeLocked();
}

void Client::setPath(const std::string& path)
{
    std::lock_guard<std::mutex> lk(mu_);
    // Setting the same path keeps a live connection. A different path closes it, and the next
    // connect uses the new path.
    if (path == path_)
        return;
    closeLocked();
    path_ = path;
}

bool Client::connect()
{
    std::lock_guard<std::mutex> lk(mu_);
    return connectLocked();
}

bool Client::connected()
{
    std::lock_guard<std::mutex> lk(mu_);
    return fd_ >= 0;
}

void Client::disconnect()
{
    std::lock_guard<std::mutex> lk(mu_);
    closeLocked();
}

// Runs in the child after forkPrepare locked mu_ before the fork, so the inherited mutex is
// released here. Closing the inherited descriptor leaves the parent's socket open, and the epoch
// step makes handles from before the fork Stale.
void Client::forkChild()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    ++epoch_;
    mu_.unlock();
}

uint64_t Client::epoch()
{
    std::lock_guard<std::mutex> lk(mu_);
    return epoch_;
}

void Client::closeLocked()
{
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
        ++epoch_;
    }
}

bool Client::connectLocked()
{
    if (fd_ >= 0)
        return true;
    if (path_.empty())
        return false;
    // The folder under /tmp must be this user's own: another user's could
    // hold a socket that only pretends to be the controller.
    const std::string tmpDir = fallbackRuntimeDir();
    // The prefix test includes a trailing slash, so only paths inside tmpDir match, not a sibling
    // whose name merely starts with it.
    if (path_.compare(0, tmpDir.size() + 1, tmpDir + "/") == 0 && !privateDir(tmpDir))
        return false;
    const int fd = connectSocket(path_);
    if (fd < 0)
        return false;
    fd_ = fd;
    // The epoch rises before the Hello, so a failed Hello leaves the epoch two steps ahead once
    // closeLocked has run.
    ++epoch_;
    proto::Request rq{};
    rq.op = proto::Hello;
    rq.a = proto::kVersion;
    proto::Reply rp{};
    if (::send(fd_, &rq, sizeof rq, MSG_NOSIGNAL) != static_cast<ssize_t>(sizeof rq) ||
        ::recv(fd_, &rp, sizeof rp, 0) != static_cast<ssize_t>(sizeof rp) || rp.result != proto::kVersion) {
        closeLocked();
        return false;
    }
    return true;
}

Client::Result Client::call(const proto::Request& rq, const void* payload, size_t n, proto::Reply& rp,
                            std::vector<uint8_t>* out, bool reconnect, uint64_t needEpoch)
{
    std::lock_guard<std::mutex> lk(mu_);
    // The epoch test comes before any reconnect, so a request tied to an old connection is never
    // sent over a new one. needEpoch 0 accepts any connection; since the first connection is epoch
    // 1, 0 never names a real one.
    if (needEpoch != 0 && (fd_ < 0 || needEpoch != epoch_))
        return Stale;
    if (fd_ < 0 && (!reconnect || !connectLocked()))
        return Failed;
    if (n > proto::kMaxPayload)
        n = proto::kMaxPayload;
    iovec iov[2];
    iov[0].iov_base = const_cast<proto::Request*>(&rq);
    iov[0].iov_len = sizeof rq;
    iov[1].iov_base = const_cast<void*>(payload);
    iov[1].iov_len = payload ? n : 0;
    msghdr msg{};
    msg.msg_iov = iov;
    // A null payload or a zero length sends the header alone.
    msg.msg_iovlen = payload && n ? 2 : 1;
    ssize_t sent;
    for (int attempt = 0;; ++attempt) {
        do {
            sent = ::sendmsg(fd_, &msg, MSG_NOSIGNAL);
        } while (sent < 0 && errno == EINTR);
        // A partial send counts as a failure, just like an error.
        if (sent == static_cast<ssize_t>(sizeof rq + (payload ? n : 0)))
            break;
        closeLocked();
        // The request never left: a daemon that went away and came back
        // may take it on a new connection, once.
        if (!reconnect || attempt > 0 || !connectLocked())
            return Failed;
    }
    buf_.resize(proto::kMaxReply);
    ssize_t got;
    do {
        got = ::recv(fd_, buf_.data(), buf_.size(), 0);
    } while (got < 0 && errno == EINTR);
    // One recv collects the header and any trailing data. Anything shorter than the header closes
    // the connection.
    if (got < static_cast<ssize_t>(sizeof rp)) {
        closeLocked();
        return Failed;
    }
    std::memcpy(&rp, buf_.data(), sizeof rp);
    if (out)
        out->assign(buf_.begin() + sizeof rp, buf_.begin() + got);
    return Done;
}

}  // namespace zorvsim
