#pragma once

// Makes sure descriptors 0, 1 and 2 are open before the tool opens anything, so that no
// socket, namespace handle or directory of its own takes a standard stream's number (a
// namespace handle on 1 would have the report written into it). Each one closed at start is
// held by /dev/null, or where that cannot be opened by an eventfd, which any sandbox allows.
// A standard output closed at start counts as a failed write (bad file descriptor).
// Returns false when a closed one could not be held at all: the run must then end at once,
// with status 1, since whatever the tool opened next would take that number.
[[nodiscard]] bool holdStandardStreams();
