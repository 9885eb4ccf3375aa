#pragma once

// One whole run of the tool on a topology built by iproute2, with its standard output
// written out in full: the table-driven e2e cases share this shape.
#include "sandbox.hpp"

#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

// Filled by designated initialisers, the run's fields too ({.name = ..., .run = {.setup =
// ...}, .expectedOut = ...}). A wrapper's program is named bare ("strace") and found on the
// machine when the case runs; the report must end within the run's time, so a named pipe
// among the entries must not hold it up.
struct ReportCase {
    std::string name{};
    SandboxRun run{};
    std::string expectedOut{};
    int expectedStatus = 0;
    // Making tun and tap devices opens /dev/net/tun, which only root may open on many machines.
    bool needsTun = false;
};

// Plain output: a pipe and no variable that forces colour.
inline const std::vector<std::string> plainEnv{};
// The 16-colour forms, forced through the pipe.
inline const std::vector<std::string> basic16Env{"CLICOLOR_FORCE=1"};
// The 256-colour forms on a pseudo-terminal.
inline const std::vector<std::string> indexed256Env{"TERM=xterm-256color"};

// gtest prints a parameter with this; without it a failing case is a dump of raw bytes.
inline void PrintTo(const ReportCase& reportCase, std::ostream* os) {
    *os << reportCase.name;
}

inline std::string reportCaseName(const testing::TestParamInfo<ReportCase>& info) {
    return info.param.name;
}

inline void expectReport(const ReportCase& reportCase) {
    if (reportCase.needsTun) REQUIRE_MACHINE(tunMissing());
    SandboxRun run = reportCase.run;
    REQUIRE_PROGRAM_OF(run.wrapper);
    if (run.pty) REQUIRE_MACHINE(ptyMissing());
    const SandboxResult result = runInSandbox(run);
    ASSERT_TRUE(result.ready) << describe(result);
    expectRun(result, reportCase.expectedOut, reportCase.expectedStatus);
}
