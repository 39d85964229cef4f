#include "core/signal_cleanup.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "support/private_env.hpp"

using namespace vesk;
using namespace vesk::test;

// A signal does the registered work (a child stopped, a file removed) and still ends the process
// with that signal; released work is not done, and a signal the process ignores stays ignored.
TEST(SignalCleanup, TheSignalDoesTheWorkAndStillEndsTheProcess) {
    TempDir dir;
    const fs::path kept = dir / "kept", removed = dir / "removed", child_pid = dir / "child";
    for (int sig : {SIGTERM, SIGHUP, SIGINT, 0}) {
        write_text(kept, "x");
        write_text(removed, "x");
        const pid_t pid = ::fork();
        if (pid == 0) {
            if (sig == 0) ::signal(SIGHUP, SIG_IGN);  // nohup
            RemoveOnExit gone(removed);
            OnSignal released = OnSignal::remove(kept);
            released.release();
            const pid_t child = ::fork();
            if (child == 0) ::_exit(::execlp("sleep", "sleep", "60", nullptr));
            write_text(child_pid, std::to_string(child));
            OnSignal stop = OnSignal::kill_child(child);
            ::raise(sig == 0 ? SIGHUP : sig);
            ::_exit(fs::exists(removed) ? 0 : 1);  // only under nohup
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        if (sig == 0) {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
            ::kill(std::stoi(read_text(child_pid)), SIGKILL);
            continue;
        }
        ASSERT_TRUE(WIFSIGNALED(status)) << sig;
        EXPECT_EQ(WTERMSIG(status), sig);
        EXPECT_TRUE(fs::exists(kept));
        EXPECT_FALSE(fs::exists(removed)) << sig;
        EXPECT_NE(::kill(std::stoi(read_text(child_pid)), 0), 0) << "the child still runs";
    }
    // Once nothing is registered the old disposition is back.
    { RemoveOnExit brief(dir / "brief"); }
    struct sigaction now {};
    ::sigaction(SIGTERM, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_DFL);
}

// A tmux server forked by a client that the signal killed makes its socket a moment later, holding
// the client's lock until then, as tmux does: the handler waits for it, ends it, and removes the
// socket and the lock file.
TEST(SignalCleanup, ATmuxServerStillStartingIsEndedAndItsSocketRemoved) {
    TempDir dir;
    const fs::path socket = dir / "s", lock = dir / "s.lock", locked = dir / "locked";
    const pid_t server = ::fork();
    if (server == 0) {
        ::setsid();
        const int fd = ::open(lock.c_str(), O_WRONLY | O_CREAT, 0600);
        ::flock(fd, LOCK_EX);
        write_text(locked, "");
        ::usleep(300'000);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, socket.c_str());
        const int listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
        ::bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listening, 1);
        ::unlink(lock.c_str());
        ::close(fd);
        for (;;) ::pause();
    }
    ASSERT_TRUE(wait_until([&] { return fs::exists(locked); }));
    const pid_t pid = ::fork();
    if (pid == 0) {
        OnSignal end = OnSignal::end_tmux_server(socket);
        ::raise(SIGTERM);
        ::_exit(1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
    EXPECT_FALSE(fs::exists(socket));
    EXPECT_FALSE(fs::exists(lock));
    const bool ended = wait_until([&] { return ::waitpid(server, &status, WNOHANG) == server; }, std::chrono::seconds(10));
    if (!ended) {
        ::kill(server, SIGKILL);
        ::waitpid(server, &status, 0);
    }
    EXPECT_TRUE(ended && WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
}

// A signal between two steps that stand or fall together waits until both are done.
TEST(SignalCleanup, BothOrNeitherHoldsSignalsAcrossThePair) {
    TempDir dir;
    if (::fork() == 0) {
        both_or_neither([] { ::raise(SIGTERM); }, [&] { write_text(dir / "second", ""); }, [] {});
        ::_exit(0);
    }
    int status = 0;
    ::wait(&status);
    EXPECT_TRUE(WIFSIGNALED(status) && fs::exists(dir / "second"));
}
