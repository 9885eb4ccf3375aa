#pragma once

// Reading what strace wrote about a run, for the cases that watch the tool's system calls.
// The record is strace's default text format; strings must have been written with -xx
// (every byte as \xHH) so that names of any bytes come back exactly.

#include <set>
#include <string>
#include <string_view>
#include <vector>

// strace (its path as REQUIRE_TOOL found it) in front of the tool, its record going to the
// tool's standard error. The tool's own system calls only: no signal lines, no exit lines.
[[nodiscard]] std::vector<std::string> straceWrapper(const std::string& strace,
                                                     std::string_view traceSet);

// The paths of every successful open under the given directory, in the order opened.
[[nodiscard]] std::vector<std::string> pathsOpenedUnder(std::string_view record,
                                                        std::string_view directory);

// One successful open as the record shows it.
struct OpenCall {
    std::string directory; // openat's first argument as written (AT_FDCWD, 4); empty for open
    std::string path;
    std::string flags; // as strace writes them: O_RDONLY|O_CLOEXEC|O_PATH
    int fd = -1;       // the descriptor it returned
};

// Every successful open, openat and openat2, in the order made.
[[nodiscard]] std::vector<OpenCall> successfulOpens(std::string_view record);

struct DescriptorAccount {
    std::set<int> openAtExit; // every descriptor above 2 still open at exit_group
    int created = 0;          // descriptors above 2 that were handed out, to show it saw them
    bool exited = false;      // the record reaches exit_group
};

// Follows every call that hands out or closes a descriptor through the record.
[[nodiscard]] DescriptorAccount accountDescriptors(std::string_view record);

// The trace set that accountDescriptors needs.
inline constexpr std::string_view kDescriptorCalls =
    "open,openat,openat2,creat,socket,socketpair,accept,accept4,pipe,pipe2,dup,dup2,dup3,fcntl,"
    "eventfd,eventfd2,memfd_create,epoll_create,epoll_create1,timerfd_create,signalfd,signalfd4,"
    "inotify_init,inotify_init1,pidfd_open,pidfd_getfd,userfaultfd,perf_event_open,"
    "io_uring_setup,close,close_range,exit_group";
