#include "core/signal_cleanup.hpp"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vesk {

namespace {

enum Kind : int { kFree = 0, kRemove, kKillChild, kEndChild, kTmuxServer };

// Plain storage the handler can read at any moment: a slot's data is complete before its kind
// is set, and both change only while the three signals are blocked.
struct Slot {
    volatile sig_atomic_t kind = kFree;
    pid_t pid = -1;
    int dir = AT_FDCWD;  // the folder a relative path of kRemove is taken in
    char path[PATH_MAX] = {};  // kRemove's path, kTmuxServer's socket
};

constexpr int kSlotCount = 16;
Slot slots[kSlotCount];
int registered = 0;

constexpr int kSignals[3] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction previous[3];
bool installed[3] = {false, false, false};

void kill_children() {
    for (Slot& slot : slots) {
        if (slot.kind != kKillChild) continue;
        ::kill(slot.pid, SIGKILL);
        while (::waitpid(slot.pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
}

void pause_10ms() {
    const timespec step{0, 10'000'000};
    ::nanosleep(&step, nullptr);
}

// The process listening on the socket, or -1.
pid_t socket_owner(const char* path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (std::strlen(path) >= sizeof address.sun_path) return -1;
    std::strcpy(address.sun_path, path);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0) return -1;
    pid_t owner = -1;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
#if defined(SO_PEERCRED)
        ucred credentials{};
        socklen_t size = sizeof credentials;
        if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0) owner = credentials.pid;
#elif defined(LOCAL_PEERPID)
        socklen_t size = sizeof owner;
        if (::getsockopt(fd, SOL_LOCAL, LOCAL_PEERPID, &owner, &size) != 0) owner = -1;
#endif
    }
    ::close(fd);
    return owner;
}

// tmux starts a server in the background: the client takes the flock of "<socket>.lock", forks
// the server, which makes its socket and only then lets the lock go. Our clients are dead by now;
// once the lock is free no server of theirs can make the socket any more.
void end_tmux_servers() {
    for (Slot& slot : slots) {
        if (slot.kind != kTmuxServer) continue;
        char lock[sizeof slot.path + 8];
        std::strcpy(lock, slot.path);
        std::strcat(lock, ".lock");
        const int fd = ::open(lock, O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            for (int steps = 300; steps > 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0; --steps) pause_10ms();
            ::close(fd);
        }
        const pid_t server = socket_owner(slot.path);
        // The server leads a process group of its own, which its jobs join.
        if (server > 0 && ::kill(-server, SIGTERM) != 0) ::kill(server, SIGTERM);
        ::unlink(slot.path);
        ::unlink(lock);
    }
}

// Files, then the folders they were in: a folder goes once a pass has emptied it.
void remove_paths() {
    for (int pass = 0, removed = 1; removed && pass <= kSlotCount; ++pass) {
        removed = 0;
        for (Slot& slot : slots) {
            if (slot.kind != kRemove) continue;
            if (::unlinkat(slot.dir, slot.path, 0) == 0 || ::unlinkat(slot.dir, slot.path, AT_REMOVEDIR) == 0) {
                removed = 1;
            }
        }
    }
}

// The children asked to end: SIGTERM to each, then each reaped, killed once the grace time is
// over. fzf restores the terminal on SIGTERM, which SIGKILL would leave raw.
void end_children() {
    bool any = false;
    for (Slot& slot : slots) {
        if (slot.kind != kEndChild) continue;
        ::kill(slot.pid, SIGTERM);
        any = true;
    }
    if (!any) return;
    int steps_left = 100;  // 10 ms each: a second in all
    for (Slot& slot : slots) {
        if (slot.kind != kEndChild) continue;
        for (;;) {
            const pid_t r = ::waitpid(slot.pid, nullptr, WNOHANG);
            if (r == slot.pid || (r < 0 && errno != EINTR)) break;
            if (steps_left-- <= 0) {
                ::kill(slot.pid, SIGKILL);
                while (::waitpid(slot.pid, nullptr, 0) < 0 && errno == EINTR) {
                }
                break;
            }
            pause_10ms();
        }
    }
}

void on_signal(int sig) {
    const int saved_errno = errno;
    // A child first: stopped, it can no longer start a server nor make a file removed next.
    kill_children();
    end_children();
    end_tmux_servers();
    remove_paths();
    for (int i = 0; i < 3; ++i) {
        if (kSignals[i] == sig && installed[i]) {
            ::sigaction(sig, &previous[i], nullptr);
            installed[i] = false;
        }
    }
    // Blocked while this handler runs: delivered to the previous disposition once it returns.
    ::raise(sig);
    errno = saved_errno;
}

void install_handlers() {
    struct sigaction sa {};
    sa.sa_handler = on_signal;
    sigfillset(&sa.sa_mask);
    for (int i = 0; i < 3; ++i) {
        struct sigaction current {};
        ::sigaction(kSignals[i], nullptr, &current);
        // A signal the process was told to ignore (nohup) stays ignored.
        if (current.sa_handler == SIG_IGN) continue;
        ::sigaction(kSignals[i], &sa, &previous[i]);
        installed[i] = true;
    }
}

void restore_handlers() {
    for (int i = 0; i < 3; ++i) {
        if (!installed[i]) continue;
        ::sigaction(kSignals[i], &previous[i], nullptr);
        installed[i] = false;
    }
}

int take_slot(int kind, pid_t pid, const char* path, int dir = AT_FDCWD) {
    HoldSignals hold;
    for (int i = 0; i < kSlotCount; ++i) {
        Slot& slot = slots[i];
        if (slot.kind != kFree) continue;
        if (path && std::strlen(path) >= sizeof slot.path) return -1;
        slot.pid = pid;
        slot.dir = dir;
        if (path) std::strcpy(slot.path, path);
        slot.kind = kind;
        if (registered++ == 0) install_handlers();
        return i;
    }
    return -1;
}

}  // namespace

HoldSignals::HoldSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : kSignals) sigaddset(&set, sig);
    ::sigprocmask(SIG_BLOCK, &set, &old_);
}

HoldSignals::~HoldSignals() { ::sigprocmask(SIG_SETMASK, &old_, nullptr); }

OnSignal OnSignal::remove(const std::filesystem::path& path) { return OnSignal(take_slot(kRemove, -1, path.c_str())); }

OnSignal OnSignal::remove_at(int dir, const std::filesystem::path& name) {
    return OnSignal(take_slot(kRemove, -1, name.c_str(), dir));
}

OnSignal OnSignal::kill_child(pid_t child) { return OnSignal(take_slot(kKillChild, child, nullptr)); }

OnSignal OnSignal::end_child(pid_t child) { return OnSignal(take_slot(kEndChild, child, nullptr)); }

OnSignal OnSignal::end_tmux_server(const std::filesystem::path& path) {
    return OnSignal(take_slot(kTmuxServer, -1, path.c_str()));
}

OnSignal::OnSignal(OnSignal&& other) noexcept : slot_(other.slot_) { other.slot_ = -1; }

OnSignal& OnSignal::operator=(OnSignal&& other) noexcept {
    if (this != &other) {
        release();
        slot_ = other.slot_;
        other.slot_ = -1;
    }
    return *this;
}

void OnSignal::release() {
    if (slot_ < 0) return;
    HoldSignals hold;
    slots[slot_].kind = kFree;
    slot_ = -1;
    if (--registered == 0) restore_handlers();
}

RemoveOnExit::RemoveOnExit(std::filesystem::path path) : path_(std::move(path)), on_signal_(OnSignal::remove(path_)) {}

RemoveOnExit::RemoveOnExit(std::filesystem::path path, OnSignal on_signal)
    : path_(std::move(path)), on_signal_(std::move(on_signal)) {}

RemoveOnExit RemoveOnExit::tmux_socket(std::filesystem::path path) {
    OnSignal on_signal = OnSignal::end_tmux_server(path);
    return RemoveOnExit(std::move(path), std::move(on_signal));
}

RemoveOnExit::~RemoveOnExit() {
    // Removed before the clean-up is given up: a signal in between finds nothing left to do.
    if (!path_.empty()) ::unlink(path_.c_str());
    on_signal_.release();
}

void RemoveOnExit::keep() {
    on_signal_.release();
    path_.clear();
}

}  // namespace vesk
