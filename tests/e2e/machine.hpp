#pragma once

// What this machine offers the e2e cases: the tools they run, devices, pseudo-terminals,
// user namespaces, link kinds. Each is asked once per test process, in one way, and a case
// that cannot have what it needs says so: skipped with the reason, or failed under CI when
// the missing thing is a tool the README lists as a prerequisite, user namespaces for an
// ordinary user, or a link kind the cases build.

#include "tests/running_in_ci.hpp"

#include <expected>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <string_view>

// What a case needs from the machine and did not get.
struct Missing {
    std::string reason;        // one line, naming the Debian package when it is a tool
    bool failsTheCase = false; // a listed prerequisite, missing under CI
};

// Where tools are looked for: the test process's PATH, then those of the system's bin and
// sbin directories it lacks (an ordinary user's PATH often has no sbin). The sandbox's setup
// scripts run with the same.
[[nodiscard]] const std::string& toolSearchPath();

// The absolute path of a program found on toolSearchPath(). The prerequisites (ip, strace,
// setpriv, capsh, valgrind) fail the case under CI when they are missing; strace that cannot
// trace here is a skip.
[[nodiscard]] std::expected<std::string, Missing> findTool(std::string_view name);

// Unprivileged processes may make a user namespace (failed under CI when not).
[[nodiscard]] std::optional<Missing> userNamespacesMissing();

// A pseudo-terminal can be opened.
[[nodiscard]] std::optional<Missing> ptyMissing();

// /dev/net/tun opens for this user and a tun device can be made in the sandbox. Where only
// root may open the device this is a skip even under CI; the root run still has the cases.
[[nodiscard]] std::optional<Missing> tunMissing();

// The sandbox can make a link of this kind (`ip link add ... type KIND`; failed under CI when
// not).
[[nodiscard]] std::optional<Missing> linkKindMissing(std::string_view kind);

#define STOP_CASE_FOR(missing)                                                                     \
    do {                                                                                           \
        const Missing& stopFor_ = (missing);                                                       \
        if (stopFor_.failsTheCase)                                                                 \
            FAIL() << stopFor_.reason;                                                             \
        else                                                                                       \
            GTEST_SKIP() << stopFor_.reason;                                                       \
    } while (false)

// Stops the case when the probe found something missing.
#define REQUIRE_MACHINE(probe)                                                                     \
    do {                                                                                           \
        if (const std::optional<Missing> required_ = (probe)) STOP_CASE_FOR(*required_);           \
    } while (false)

// Gives a command whose program is a bare name (a wrapper in a table of cases) the path
// findTool finds, or stops the case when the program is missing.
#define REQUIRE_PROGRAM_OF(command)                                                                \
    do {                                                                                           \
        if (!(command).empty() && !(command)[0].starts_with('/')) {                                \
            const std::expected<std::string, Missing> program_ = findTool((command)[0]);           \
            if (!program_) STOP_CASE_FOR(program_.error());                                        \
            (command)[0] = *program_;                                                              \
        }                                                                                          \
    } while (false)

// Declares `variable` as the path of the tool, or stops the case when it is missing.
#define REQUIRE_TOOL(variable, name)                                                               \
    const std::expected<std::string, Missing> variable##Found_ = findTool(name);                   \
    if (!variable##Found_) STOP_CASE_FOR(variable##Found_.error());                                \
    const std::string& variable = *variable##Found_
