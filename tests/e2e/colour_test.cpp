// The colour level as the environment and the terminal choose it, seen in the bytes of a
// whole report: a DOWN loopback device (no hardware address) and an UP bridge.
#include "sandbox.hpp"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// The fixed hardware address keeps the expected bytes the same on every run. Neither device gets
// an IP address here, so each block in the expected texts is a single line and the route section
// has only its heading. The two commands are joined by && so that a bridge that could not be
// created also fails the setup's last command.
constexpr const char* kTopology =
    "ip link add br0 address 02:00:00:00:00:aa type bridge && ip link set br0 up";

// The three spaces after lo are not padding: one separates the name from the hardware address, one
// leads the empty address, and one leads the MTU. br0 has an address to print, so only two spaces
// follow its name.
const std::string kPlain = "lo   65536 DOWN\n"
                           "\n"
                           "br0  02:00:00:00:00:aa 1500 UP\n"
                           "\n"
                           "Routes in main namespace:\n"
                           "\n";

// The same text as kPlain once the escape sequences are removed. The address and the MTU carry
// their leading space inside their own faint style, so lo, which has no address, still gives a
// styled piece holding a single space. Each piece ends with a reset before the next begins, and
// newlines stay outside the styles.
const std::string kBasic16 =
    "\x1b[1;94mlo\x1b[0m \x1b[2m \x1b[0m\x1b[2m 65536\x1b[0m \x1b[91mDOWN\x1b[0m\n"
    "\n"
    "\x1b[1;94mbr0\x1b[0m \x1b[2m 02:00:00:00:00:aa\x1b[0m\x1b[2m 1500\x1b[0m \x1b[92mUP\x1b[0m\n"
    "\n"
    "\x1b[1;94mRoutes in main namespace:\x1b[0m\n"
    "\n";

// Also what the 24-bit level prints: the styles name palette entries only.
const std::string kIndexed256 =
    "\x1b[1;38;5;63mlo\x1b[0m \x1b[2m \x1b[0m\x1b[2m 65536\x1b[0m \x1b[38;5;196mDOWN\x1b[0m\n"
    "\n"
    "\x1b[1;38;5;63mbr0\x1b[0m \x1b[2m 02:00:00:00:00:aa\x1b[0m\x1b[2m 1500\x1b[0m "
    "\x1b[38;5;42mUP\x1b[0m\n"
    "\n"
    "\x1b[1;38;5;63mRoutes in main namespace:\x1b[0m\n"
    "\n";

struct ColourCase {
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // characters GoogleTest accepts there, such as letters and digits.
    const char* name;
    bool pty;
    // NAME=value entries. An empty list sets no variable, which differs from an entry with an
    // empty value such as "NO_COLOR=".
    std::vector<std::string> env;
    // Points to one of the texts above, which have static storage and so outlive every copy of the
    // case.
    const std::string* expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ColourCase. Without it a case would be printed as raw bytes, pointers included.
void PrintTo(const ColourCase& c, std::ostream* os) {
    *os << c.name;
}

class ColourLevel : public SandboxTestWithParam<ColourCase> {};

TEST_P(ColourLevel, ShowsInEveryStyledPiece) {
    const ColourCase& c = GetParam();
    // Asked only for terminal cases, so the pipe cases do not depend on the machine offering a
    // pseudo-terminal.
    if (c.pty) REQUIRE_MACHINE(ptyMissing());
    SandboxRun run;
    run.setup = kTopology;
    run.pty = c.pty;
    // The tool gets the case's variables and nothing else.
    run.toolPath = false;
    run.env = c.env;
    expectRun(runInSandbox(run), *c.expected, 0);
}

constexpr bool kPipe = false;
constexpr bool kPty = true;

// Rows that set several variables pin down which one wins. CliColorZeroForced, for example,
// expects kIndexed256 because forcing overrides CLICOLOR=0 and TERM still picks the level on a
// terminal. CiForced also forces with TERM=xterm-256color but expects kBasic16, as
// PipeForcedWith256ColourTerm does, since CI takes the terminal out of account.
const ColourCase kColourCases[] = {
    // Through a pipe only forcing gives colour, and then the 16-colour forms.
    {"PipeIsPlain", kPipe, {}, &kPlain},
    {"PipeIgnoresTerminalVariables",
     kPipe,
     {"TERM=xterm-256color", "COLORTERM=truecolor"},
     &kPlain},
    {"PipeIgnoresGoogleCloudShell", kPipe, {"GOOGLE_CLOUD_SHELL=true"}, &kPlain},
    {"PipeForced", kPipe, {"CLICOLOR_FORCE=1"}, &kBasic16},
    {"PipeForcedWith256ColourTerm", kPipe, {"CLICOLOR_FORCE=1", "TERM=xterm-256color"}, &kBasic16},
    {"PipeForceZeroIsUnset", kPipe, {"CLICOLOR_FORCE=0"}, &kPlain},
    {"PipeNoColorBeatsForce", kPipe, {"NO_COLOR=1", "CLICOLOR_FORCE=1"}, &kPlain},

    // TERM on a terminal.
    {"Xterm256color", kPty, {"TERM=xterm-256color"}, &kIndexed256},
    {"Rxvt256color", kPty, {"TERM=rxvt-unicode-256color"}, &kIndexed256},
    {"Xterm", kPty, {"TERM=xterm"}, &kBasic16},
    {"Linux", kPty, {"TERM=linux"}, &kBasic16},
    {"XtermColor", kPty, {"TERM=xterm-color"}, &kBasic16},
    {"Ansi", kPty, {"TERM=ansi"}, &kBasic16},
    {"Kitty", kPty, {"TERM=xterm-kitty"}, &kIndexed256},
    {"Wezterm", kPty, {"TERM=wezterm"}, &kIndexed256},
    {"TermUnset", kPty, {}, &kPlain},
    {"Dumb", kPty, {"TERM=dumb"}, &kPlain},
    {"Vt100", kPty, {"TERM=vt100"}, &kPlain},
    {"Screen", kPty, {"TERM=screen"}, &kPlain},
    {"TermIsCaseSensitive", kPty, {"TERM=XTERM"}, &kPlain},

    // NO_COLOR, CLICOLOR and CLICOLOR_FORCE.
    {"NoColor", kPty, {"NO_COLOR=1", "TERM=xterm-256color"}, &kPlain},
    {"NoColorBeatsForce", kPty, {"NO_COLOR=1", "CLICOLOR_FORCE=1", "TERM=xterm-256color"}, &kPlain},
    {"EmptyNoColorIsIgnored", kPty, {"NO_COLOR=", "TERM=xterm-256color"}, &kIndexed256},
    {"CliColorZero", kPty, {"CLICOLOR=0", "TERM=xterm-256color"}, &kPlain},
    {"CliColorZeroForced",
     kPty,
     {"CLICOLOR=0", "CLICOLOR_FORCE=1", "TERM=xterm-256color"},
     &kIndexed256},
    {"CliColorZeroForceZero",
     kPty,
     {"CLICOLOR=0", "CLICOLOR_FORCE=0", "TERM=xterm-256color"},
     &kPlain},
    {"CliColorDoubleZeroHasNoEffect", kPty, {"CLICOLOR=00", "TERM=xterm"}, &kBasic16},
    {"CliColorFalseHasNoEffect", kPty, {"CLICOLOR=false", "TERM=xterm"}, &kBasic16},
    {"ForcedOnDumbTerminal", kPty, {"CLICOLOR_FORCE=1", "TERM=dumb"}, &kBasic16},

    // CI makes a terminal count as none.
    {"CiOnTerminal", kPty, {"CI=true", "TERM=xterm-256color"}, &kPlain},
    {"CiForced", kPty, {"CI=1", "CLICOLOR_FORCE=1", "TERM=xterm-256color"}, &kBasic16},
    {"CiBeatsGoogleCloudShell", kPty, {"CI=true", "GOOGLE_CLOUD_SHELL=true"}, &kPlain},

    // GOOGLE_CLOUD_SHELL, then COLORTERM, come before TERM.
    {"GoogleCloudShell", kPty, {"GOOGLE_CLOUD_SHELL=true", "TERM=dumb"}, &kIndexed256},
    {"GoogleCloudShellBeatsXterm", kPty, {"GOOGLE_CLOUD_SHELL=true", "TERM=xterm"}, &kIndexed256},
    {"GoogleCloudShellIsExact", kPty, {"GOOGLE_CLOUD_SHELL=TRUE", "TERM=xterm"}, &kBasic16},
    {"ColortermYesOnDumb", kPty, {"COLORTERM=yes", "TERM=dumb"}, &kIndexed256},
    {"ColortermTrueBeatsXterm", kPty, {"COLORTERM=true", "TERM=xterm"}, &kIndexed256},
    {"ColortermIsLowerCased", kPty, {"COLORTERM=TRUE", "TERM=dumb"}, &kIndexed256},
    {"ColortermOtherValueIsIgnored", kPty, {"COLORTERM=no", "TERM=xterm"}, &kBasic16},
    {"Colorterm24bit", kPty, {"COLORTERM=24bit", "TERM=xterm"}, &kIndexed256},
    {"ColortermTruecolorOnDumb", kPty, {"COLORTERM=truecolor", "TERM=dumb"}, &kIndexed256},
    {"ColortermMixedCaseTruecolorOnScreen",
     kPty,
     {"COLORTERM=TrueColor", "TERM=screen-256color"},
     &kIndexed256},
    {"ColortermTruecolorOnScreenUnderTmux",
     kPty,
     {"COLORTERM=truecolor", "TERM=screen", "TERM_PROGRAM=tmux"},
     &kIndexed256},
    {"ColortermTruecolorOnScreenElsewhere",
     kPty,
     {"COLORTERM=truecolor", "TERM=screen", "TERM_PROGRAM=vscode"},
     &kIndexed256},
};

// Naming the tests by case instead of by index keeps a test's name stable when rows are added or
// moved.
INSTANTIATE_TEST_SUITE_P(Environments, ColourLevel, testing::ValuesIn(kColourCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
