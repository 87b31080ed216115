/*
 * Runs one simulated Device as a daemon behind a non-blocking SOCK_SEQPACKET listening socket.
 * run() routes stop signals, opens the socket, loads the saved flash, then loops on ppoll. Each
 * readable client gets one request datagram passed to Device::handle and one reply datagram sent
 * back. Flash changes, tracked by Device::flashRevision, are written out at most every
 * kSaveSpacingMs. On a stop signal the loop ends, saves once more, drops every client and removes
 * the socket only if it is still the one this process bound.
 */
#include "simserver.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <vector>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "simdevice.h"
#include "simpath.h"
#include "simproto.h"
#include "simstate.h"

namespace zorvsim {

namespace {

// Set by onStop and read by the loop in run; sig_atomic_t makes the write from a signal handler
// well defined.
volatile sig_atomic_t g_stop = 0;

void onStop(int)
{
    g_stop = 1;
}

int64_t monoMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

/* Flash writes are coalesced: at most one every this many milliseconds
 * while a download streams in, at once otherwise. */
constexpr int64_t kSaveSpacingMs = 200;
/* While the model moves, it is brought up to time this often even when
 * nobody asks, so that catching up never takes long. */
constexpr int kTickMs = 50;

// Pairs a client socket with the id Device uses to tell clients apart.
struct Conn {
    int fd;
    uint32_t id;
};

class Server {
public:
    explicit Server(const ServeOptions& o) : opt_(o) {}
    int run();

private:
    bool openSocket();
    bool loadState();
    void save();
    void accept();
    bool serveOne(Conn& c);
    void drop(size_t i);

    ServeOptions opt_;
    Device device_;
    int listen_ = -1;
    // Inode of the bound socket, so shutdown unlinks the path only if another daemon has not
    // replaced it.
    ino_t socketIno_ = 0;
    std::vector<Conn> conns_;
    uint32_t nextId_ = 1;
    // Flash revision last written, or loaded, so save writes only when the device's revision has
    // moved.
    uint64_t savedRev_ = 0;
    // Starts one spacing in the past, so the first flash change can be saved without waiting.
    int64_t lastSaveMs_ = -kSaveSpacingMs;
    // Last save failure, kept so each distinct error is printed once and run can report an unsaved
    // end.
    std::string lastSaveError_;
    std::vector<uint8_t> in_;
    std::vector<uint8_t> out_;
};

bool Server::openSocket()
{
    const std::string& path = opt_.socketPath;
    // Only the default socket under the fallback runtime folder has its folder created, and that
    // folder must pass privateDir.
    if (opt_.defaultSocket && path.rfind(fallbackRuntimeDir() + "/", 0) == 0) {
        const std::string dir = fallbackRuntimeDir();
        if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
            std::fprintf(stderr, "zorvsim: cannot create %s: %s\n", dir.c_str(), std::strerror(errno));
            return false;
        }
        if (!privateDir(dir)) {
            std::fprintf(stderr, "zorvsim: %s is not a private folder of this user; not used\n", dir.c_str());
            return false;
        }
    }
    sockaddr_un addr;
    if (!socketAddress(path, &addr)) {
        std::fprintf(stderr, "zorvsim: socket path too long: %s\n", path.c_str());
        return false;
    }
    // Checks for a live daemon first, so a working socket is never unlinked below.
    if (socketListening(path)) {
        std::fprintf(stderr, "zorvsim: a simulated controller already listens on %s\n", path.c_str());
        return false;
    }
    struct stat st;
    // lstat does not follow a link. Anything at the path that is not a socket is refused; a
    // leftover socket is removed so bind can succeed.
    if (::lstat(path.c_str(), &st) == 0) {
        if (!S_ISSOCK(st.st_mode)) {
            std::fprintf(stderr, "zorvsim: %s exists and is not a socket\n", path.c_str());
            return false;
        }
        ::unlink(path.c_str());  // left behind by a daemon that is gone
    }
    // Non-blocking, so accept4 in accept() can loop until no connection is pending.
    listen_ = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (listen_ < 0 || ::bind(listen_, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(listen_, 16) != 0) {
        std::fprintf(stderr, "zorvsim: cannot listen on %s: %s\n", path.c_str(), std::strerror(errno));
        return false;
    }
    ::chmod(path.c_str(), 0600);
    // Recorded right after bind, for the check at shutdown.
    if (::lstat(path.c_str(), &st) == 0)
        socketIno_ = st.st_ino;
    return true;
}

// Damaged flash data is set aside, with a message, and the daemon goes on from defaults. Only an
// unusable folder, an unreadable file, or a damaged file that cannot be set aside stops it.
bool Server::loadState()
{
    if (opt_.statePath.empty())
        return true;
    std::string error;
    if (!makeParentDirs(opt_.statePath, &error)) {
        std::fprintf(stderr, "zorvsim: %s\n", error.c_str());
        return false;
    }
    std::vector<uint8_t> payload;
    std::string message;
    switch (loadStateFile(opt_.statePath, &payload, &message)) {
    case StateLoad::Missing: break;
    case StateLoad::Loaded: {
        std::string why;
        // The file framing can be intact while the payload is rejected by the device; that case is
        // set aside too.
        if (!device_.loadFlash(payload, &why)) {
            if (!setStateAside(opt_.statePath, why, &message)) {
                std::fprintf(stderr, "zorvsim: %s\n", message.c_str());
                return false;
            }
            std::fprintf(stderr, "zorvsim: %s\n", message.c_str());
        }
        break;
    }
    case StateLoad::Damaged: std::fprintf(stderr, "zorvsim: %s\n", message.c_str()); break;
    case StateLoad::Failed: std::fprintf(stderr, "zorvsim: %s\n", message.c_str()); return false;
    }
    // Taken after loading, so the loaded flash is not written straight back.
    savedRev_ = device_.flashRevision();
    return true;
}

void Server::save()
{
    if (opt_.statePath.empty())
        return;
    const uint64_t rev = device_.flashRevision();
    // Nothing changed since the last write or load, so the file is left alone.
    if (rev == savedRev_)
        return;
    std::string error;
    if (saveStateFile(opt_.statePath, device_.flashImage(), &error)) {
        savedRev_ = rev;
        if (!lastSaveError_.empty())
            std::fprintf(stderr, "zorvsim: flash saved again to %s\n", opt_.statePath.c_str());
        lastSaveError_.clear();
        device_.setSaveError(std::string());
    } else if (error != lastSaveError_) {
        std::fprintf(stderr, "zorvsim: flash not saved: %s\n", error.c_str());
        lastSaveError_ = error;
        device_.setSaveError(error);
    }
    // Updated after a failure too, so a failing save is retried at most once per spacing.
    lastSaveMs_ = monoMs();
}

// Accepts every pending connection.
void Server::accept()
{
    for (;;) {
        // Returns when accept4 fails, which on this non-blocking socket includes none pending.
        const int fd = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0)
            return;
        ucred cred{};
        socklen_t len = sizeof cred;
        int pid = 0;
        // The peer's pid comes from SO_PEERCRED; it stays 0 when that query fails. Ids count up
        // from 1.
        if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0)
            pid = cred.pid;
        const uint32_t id = nextId_++;
        conns_.push_back(Conn{fd, id});
        device_.addClient(id, pid);
    }
}

// Returns false when the client must be dropped: closed, failed, sent less than a whole Request
// header, or did not take the whole reply.
bool Server::serveOne(Conn& c)
{
    in_.resize(proto::kMaxRequest);
    const ssize_t got = ::recv(c.fd, in_.data(), in_.size(), MSG_DONTWAIT);
    // Nothing to read after all, so the client stays.
    if (got < 0 && (errno == EAGAIN || errno == EINTR))
        return true;
    // A return of 0 (peer closed), any other error, and a datagram shorter than the 20-byte header
    // all end here.
    if (got < static_cast<ssize_t>(sizeof(proto::Request)))
        return false;  // closed, failed, or not our kind of message
    proto::Request rq;
    std::memcpy(&rq, in_.data(), sizeof rq);
    proto::Reply rp;
    // Everything after the header is the payload.
    device_.handle(c.id, rq, in_.data() + sizeof rq, static_cast<size_t>(got) - sizeof rq, rp, out_);
    iovec iov[2];
    iov[0].iov_base = &rp;
    iov[0].iov_len = sizeof rp;
    iov[1].iov_base = out_.data();
    iov[1].iov_len = out_.size();
    msghdr msg{};
    msg.msg_iov = iov;
    // Header and payload go out as one datagram from two pieces; with no payload, only the 16-byte
    // header.
    msg.msg_iovlen = out_.empty() ? 1 : 2;
    // A client that does not take its replies is dropped rather than waited for.
    return ::sendmsg(c.fd, &msg, MSG_DONTWAIT | MSG_NOSIGNAL) == static_cast<ssize_t>(sizeof rp + out_.size());
}

void Server::drop(size_t i)
{
    device_.removeClient(conns_[i].id);
    ::close(conns_[i].fd);
    // Erasing shifts later connections down one; run visits fds from last to first, so indices it
    // has not reached yet stay valid.
    conns_.erase(conns_.begin() + static_cast<long>(i));
}

// Returns a ServeExit code. Every step runs on this one thread.
int Server::run()
{
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = onStop;
    sigemptyset(&sa.sa_mask);
    sigset_t block, orig;
    sigemptyset(&block);
    // The same handler serves all three stop signals, and each is added to the mask blocked
    // outside ppoll.
    for (int s : {SIGTERM, SIGINT, SIGHUP}) {
        sigaction(s, &sa, nullptr);
        sigaddset(&block, s);
    }
    // A client that vanished makes sendmsg fail instead of killing the daemon; MSG_NOSIGNAL in
    // serveOne does the same per call.
    std::signal(SIGPIPE, SIG_IGN);
    // The stop signals arrive only while the loop waits in ppoll.
    sigprocmask(SIG_BLOCK, &block, &orig);

    if (!openSocket())
        return kServeSocket;
    if (!loadState()) {
        ::unlink(opt_.socketPath.c_str());
        return kServeState;
    }
    device_.setServerPid(static_cast<int>(::getpid()));
    device_.setStatePath(opt_.statePath);
    std::printf("zorvsim: simulated controller listening on %s; %s%s\n", opt_.socketPath.c_str(),
                opt_.statePath.empty() ? "flash not kept" : "state file ", opt_.statePath.c_str());
    std::fflush(stdout);

    std::vector<pollfd> fds;
    while (!g_stop) {
        fds.clear();
        fds.push_back(pollfd{listen_, POLLIN, 0});
        for (const Conn& c : conns_)
            fds.push_back(pollfd{c.fd, POLLIN, 0});
        int64_t waitMs = -1;
        // A waitMs of -1 means wait until a socket is ready. While sync reports activity, the loop
        // wakes at least every kTickMs.
        if (device_.sync())
            waitMs = kTickMs;
        if (device_.flashRevision() != savedRev_ && !opt_.statePath.empty()) {
            // Time until the next save is allowed. With the last save at 1000 ms and now 1120 ms,
            // due is 80; combined with a 50 ms tick the wait is 50. An overdue save gives 0.
            const int64_t due = lastSaveMs_ + kSaveSpacingMs - monoMs();
            waitMs = waitMs < 0 ? std::max<int64_t>(0, due) : std::min(waitMs, std::max<int64_t>(0, due));
        }
        timespec ts{}, *tsp = nullptr;
        if (waitMs >= 0) {
            ts.tv_sec = waitMs / 1000;
            ts.tv_nsec = (waitMs % 1000) * 1000000;
            tsp = &ts;
        }
        // The original mask is installed only during ppoll, so a stop signal that arrives after
        // the g_stop check still wakes this wait.
        const int n = ::ppoll(fds.data(), fds.size(), tsp, &orig);
        if (n < 0 && errno != EINTR)
            break;
        if (n > 0) {
            // fds[i] belongs to conns_[i - 1], because fds[0] is the listening socket.
            for (size_t i = fds.size(); i-- > 1;) {
                if (!fds[i].revents)
                    continue;
                // Requests of one client at a time; a client in trouble goes.
                if ((fds[i].revents & (POLLERR | POLLHUP | POLLNVAL)) && !(fds[i].revents & POLLIN)) {
                    // A socket with an error or hang-up but no data left is dropped. One that
                    // still has data is served, and a later recv returning 0 drops it.
                    drop(i - 1);
                    continue;
                }
                if (!serveOne(conns_[i - 1]))
                    drop(i - 1);
            }
            // New clients are accepted after the others are served; they are added to fds on the
            // next round.
            if (fds[0].revents & POLLIN)
                accept();
        }
        // Saves here once the spacing has passed since the last attempt.
        if (device_.flashRevision() != savedRev_ && monoMs() - lastSaveMs_ >= kSaveSpacingMs)
            save();
    }
    // A final save regardless of spacing, so the last flash change is not lost.
    save();
    for (size_t i = conns_.size(); i-- > 0;)
        drop(i);
    struct stat st;
    // Unlinks only the socket this process bound, never one a newer daemon has put at the path.
    if (::lstat(opt_.socketPath.c_str(), &st) == 0 && st.st_ino == socketIno_)
        ::unlink(opt_.socketPath.c_str());
    ::close(listen_);
    // The controller's last flash is lost with this process: not a clean end.
    if (!lastSaveError_.empty()) {
        std::fprintf(stderr, "zorvsim: ending with the flash not saved: %s\n", lastSaveError_.c_str());
        return kServeState;
    }
    return kServeDone;
}

}  // namespace

// Builds a Server for one daemon run and returns its exit code.
int serve(const ServeOptions& options)
{
    Server server(options);
    return server.run();
}

}  // namespace zorvsim
