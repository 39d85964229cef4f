// Work that must be done even when SIGINT, SIGTERM or SIGHUP ends the process: a temporary file
// or a tmux socket removed, a child stopped before it starts something that would outlive vesk, a
// private tmux server ended. Destructors do this on every other way out; a signal skips them.
// Whatever is made must be registered before a signal can find it unknown: hold the signals
// (HoldSignals) from the making to the registering, or register a name before making it.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <filesystem>

namespace vesk {

// One piece of such work, registered for as long as the object lives. While any is registered,
// the three signals (those not ignored) go to a handler that does all registered work with
// async-signal-safe calls only (children first, then tmux servers, then files and folders), puts
// the previous disposition back and raises the signal again, so that the process ends as it would
// have.
// Registering never fails: beyond a fixed number of pieces the rest are not done on a signal.
class OnSignal {
public:
    // Removes the file, or the folder once it is empty: every registered path is removed before a
    // folder that held it.
    static OnSignal remove(const std::filesystem::path& path);
    // Removes `name` in the folder open on `dir`, which stays open while this is registered.
    static OnSignal remove_at(int dir, const std::filesystem::path& name);
    // Kills (SIGKILL) and reaps this child of ours.
    static OnSignal kill_child(pid_t child);
    // Sends SIGTERM to this child of ours and reaps it; one that has not ended within a second
    // is killed.
    static OnSignal end_child(pid_t child);
    // Ends the tmux server listening on the socket at `path` (SIGTERM to its process group, which
    // its jobs share) and removes the socket, which tmux leaves behind, and its ".lock" file. The
    // clients of ours that start the server are killed first (ChildCommand::stop_on_signal); a
    // server one of them had already forked holds that lock until its socket exists, so it is
    // waited for, a few seconds at most, and found through the socket.
    static OnSignal end_tmux_server(const std::filesystem::path& path);

    OnSignal() = default;
    OnSignal(OnSignal&& other) noexcept;
    OnSignal& operator=(OnSignal&& other) noexcept;
    OnSignal(const OnSignal&) = delete;
    OnSignal& operator=(const OnSignal&) = delete;
    ~OnSignal() { release(); }

    // Unregisters without doing the work.
    void release();

private:
    explicit OnSignal(int slot) : slot_(slot) {}
    int slot_ = -1;
};

// Keeps SIGINT, SIGTERM and SIGHUP waiting while this lives; one that came meanwhile is handled
// when it ends. For the moment between making something and registering its clean-up.
class HoldSignals {
public:
    HoldSignals();
    ~HoldSignals();
    HoldSignals(const HoldSignals&) = delete;
    HoldSignals& operator=(const HoldSignals&) = delete;

private:
    sigset_t old_;
};

// Two changes that stand or fall together (an item moved and the index that lists it): `first`,
// then `second`, with the three signals held across the pair so that none ends vesk between the
// two; when `second` throws, `undo` puts back what `first` did and the error goes on. `undo` runs
// while that error is handled: when it cannot put things back it says so with
// rethrow_with_context, the error then being its cause.
template <class First, class Second, class Undo>
void both_or_neither(First&& first, Second&& second, Undo&& undo) {
    HoldSignals hold;
    first();
    try {
        second();
    } catch (...) {
        undo();
        throw;
    }
}

// A path that is removed when this goes out of scope, and also when a signal ends the process
// first: a temporary file, the socket a private tmux server leaves behind.
class RemoveOnExit {
public:
    explicit RemoveOnExit(std::filesystem::path path);
    // The socket of a private tmux server of ours, to be made by a client started after this: a
    // signal also ends the server, as OnSignal::end_tmux_server does.
    static RemoveOnExit tmux_socket(std::filesystem::path path);
    ~RemoveOnExit();
    RemoveOnExit(const RemoveOnExit&) = delete;
    RemoveOnExit& operator=(const RemoveOnExit&) = delete;
    const std::filesystem::path& path() const { return path_; }
    // The path is wanted after all: it stays, also on a signal.
    void keep();

private:
    RemoveOnExit(std::filesystem::path path, OnSignal on_signal);
    std::filesystem::path path_;
    OnSignal on_signal_;
};

}  // namespace vesk
