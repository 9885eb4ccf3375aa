/*
 * Checks how environment variables and the kind of output decide the colour level. The large table
 * passes chooseColorSupport a ready-made environment and a terminal flag, so its rows depend on
 * nothing outside the test. The last test calls detectColorSupport, which takes no arguments, and
 * therefore changes the real variables of the process through ScopedVariable, whose destructor
 * puts them back. Both compare levels by name through levelName.
 */
#include "term/color_support.hpp"

#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <unistd.h>

namespace {

constexpr auto None = ColorSupport::None;
constexpr auto Basic16 = ColorSupport::Basic16;
constexpr auto Indexed256 = ColorSupport::Indexed256;
constexpr auto Direct24 = ColorSupport::Direct24;

struct ChoiceCase {
    const char* name;
    // A row lists just the variables it sets, and they must stand in the order in which
    // ColorEnvironment declares them, as C++ requires of designated initializers.
    ColorEnvironment env;
    bool terminal;
    ColorSupport expected;
};

// Turns a level into text so that a failed expectation prints a readable name. A new level needs
// its own case here: two levels without one would both become "?" and compare equal.
std::string levelName(ColorSupport level) {
    switch (level) {
    case ColorSupport::None:
        return "None";
    case ColorSupport::Basic16:
        return "Basic16";
    case ColorSupport::Indexed256:
        return "Indexed256";
    case ColorSupport::Direct24:
        return "Direct24";
    }
    return "?";
}

TEST(ChooseColorSupport, EnvironmentAndTerminal) {
    // The rows pin precedence as well as single values. A non-empty NO_COLOR beats forcing, and
    // forcing beats CLICOLOR 0. With TERM xterm-256color, forcing gives Basic16 into a pipe or
    // under CI, but Indexed256 on a terminal with CLICOLOR 0, where TERM still counts. Values are
    // compared as text, so CLICOLOR 00 does not switch colour off as 0 does. COLORTERM ignores
    // case, whereas TERM, TERM_PROGRAM and GOOGLE_CLOUD_SHELL do not: XTERM gives None where xterm
    // gives Basic16.
    const ChoiceCase cases[] = {
        // Redirected output.
        {"pipe, nothing set", {}, false, None},
        {"pipe, TERM xterm-256color", {.term = "xterm-256color"}, false, None},
        {"pipe, forced", {.cliColorForce = "1"}, false, Basic16},
        {"pipe, forced with 0", {.cliColorForce = "0"}, false, None},
        {"pipe, forced with yes", {.cliColorForce = "yes"}, false, Basic16},
        {"pipe, forced, rich TERM",
         {.cliColorForce = "1", .term = "xterm-256color"},
         false,
         Basic16},
        // NO_COLOR.
        {"NO_COLOR set", {.noColor = "1", .term = "xterm-256color"}, true, None},
        {"NO_COLOR beats forcing", {.noColor = "x", .cliColorForce = "1"}, false, None},
        {"NO_COLOR beats forcing on a terminal",
         {.noColor = "1", .cliColorForce = "1", .term = "xterm-256color"},
         true,
         None},
        {"NO_COLOR empty is ignored", {.noColor = "", .term = "xterm-256color"}, true, Indexed256},
        // CLICOLOR.
        {"CLICOLOR 0", {.cliColor = "0", .term = "xterm-256color"}, true, None},
        {"CLICOLOR 0, forced",
         {.cliColor = "0", .cliColorForce = "1", .term = "xterm-256color"},
         true,
         Indexed256},
        {"CLICOLOR 0, forced with 0",
         {.cliColor = "0", .cliColorForce = "0", .term = "xterm-256color"},
         true,
         None},
        {"CLICOLOR 00", {.cliColor = "00", .term = "xterm-256color"}, true, Indexed256},
        {"CLICOLOR false", {.cliColor = "false", .term = "xterm-256color"}, true, Indexed256},
        {"CLICOLOR 1", {.cliColor = "1", .term = "xterm"}, true, Basic16},
        // CI.
        {"CI on a terminal", {.ci = "true", .term = "xterm-256color"}, true, None},
        {"CI on a terminal, forced",
         {.cliColorForce = "1", .ci = "1", .term = "xterm-256color"},
         true,
         Basic16},
        {"CI empty", {.ci = "", .term = "xterm-256color"}, true, Indexed256},
        // GOOGLE_CLOUD_SHELL.
        {"cloud shell",
         {.googleCloudShell = "true", .term = "dumb", .colorTerm = "yes"},
         true,
         Direct24},
        {"cloud shell, no terminal",
         {.googleCloudShell = "true", .term = "xterm-kitty"},
         false,
         None},
        {"cloud shell, no terminal, forced",
         {.cliColorForce = "1", .googleCloudShell = "true"},
         false,
         Basic16},
        {"cloud shell TRUE", {.googleCloudShell = "TRUE", .term = "xterm"}, true, Basic16},
        {"cloud shell 1", {.googleCloudShell = "1"}, true, None},
        // COLORTERM.
        {"COLORTERM yes, TERM dumb", {.term = "dumb", .colorTerm = "yes"}, true, Indexed256},
        {"COLORTERM true", {.colorTerm = "true"}, true, Indexed256},
        {"COLORTERM YES folds", {.term = "xterm", .colorTerm = "YES"}, true, Indexed256},
        {"COLORTERM truecolor", {.term = "xterm", .colorTerm = "truecolor"}, true, Direct24},
        {"COLORTERM 24bit", {.term = "xterm-256color", .colorTerm = "24bit"}, true, Direct24},
        {"COLORTERM TrueColor folds", {.term = "dumb", .colorTerm = "TrueColor"}, true, Direct24},
        {"COLORTERM tRUEcOLOR folds", {.colorTerm = "tRUEcOLOR"}, true, Direct24},
        {"truecolor under screen",
         {.term = "screen-256color", .colorTerm = "TrueColor"},
         true,
         Indexed256},
        {"truecolor under screen, tmux",
         {.term = "screen-256color", .colorTerm = "truecolor", .termProgram = "tmux"},
         true,
         Direct24},
        {"truecolor under screen, TERM_PROGRAM Tmux",
         {.term = "screen", .colorTerm = "24bit", .termProgram = "Tmux"},
         true,
         Indexed256},
        {"truecolor, TERM tmux-256color",
         {.term = "tmux-256color", .colorTerm = "24bit"},
         true,
         Direct24},
        {"COLORTERM unknown falls through", {.term = "xterm", .colorTerm = "256"}, true, Basic16},
        {"COLORTERM with a space", {.term = "dumb", .colorTerm = "yes "}, true, None},
        // TERM lists.
        {"alacritty", {.term = "alacritty"}, true, Direct24},
        {"contour", {.term = "contour"}, true, Direct24},
        {"rio", {.term = "rio"}, true, Direct24},
        {"wezterm", {.term = "wezterm"}, true, Direct24},
        {"xterm-ghostty", {.term = "xterm-ghostty"}, true, Direct24},
        {"xterm-kitty", {.term = "xterm-kitty"}, true, Direct24},
        {"xterm-kitty-x is not in the list", {.term = "xterm-kitty-x"}, true, None},
        {"linux", {.term = "linux"}, true, Basic16},
        {"xterm", {.term = "xterm"}, true, Basic16},
        {"XTERM upper case", {.term = "XTERM"}, true, None},
        {"xterm-256color", {.term = "xterm-256color"}, true, Indexed256},
        {"screen-256color", {.term = "screen-256color"}, true, Indexed256},
        {"256color inside", {.term = "foo256colorbar"}, true, Indexed256},
        {"xterm-color", {.term = "xterm-color"}, true, Basic16},
        {"ansi", {.term = "ansi"}, true, Basic16},
        {"pcansi", {.term = "pcansi"}, true, Basic16},
        {"xterm-88color", {.term = "xterm-88color"}, true, Basic16},
        {"screen", {.term = "screen"}, true, None},
        {"TERM unset", {}, true, None},
        {"dumb", {.term = "dumb"}, true, None},
        {"vt100", {.term = "vt100"}, true, None},
        {"vt100, forced", {.cliColorForce = "1", .term = "vt100"}, true, Basic16},
        {"COLOR upper case", {.term = "xterm-COLOR"}, true, None},
    };
    for (const auto& c : cases)
        EXPECT_EQ(levelName(chooseColorSupport(c.env, c.terminal)), levelName(c.expected))
            << c.name;
}

// Sets or unsets a variable for one test and restores it afterwards.
class ScopedVariable {
public:
    // A null value unsets the variable, while "" sets it to empty; the tests need both, since an
    // empty NO_COLOR is a case of its own. The old value is copied into a string before the
    // change, because the pointer from getenv may stop being valid once setenv or unsetenv runs.
    ScopedVariable(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value == nullptr)
            unsetenv(name);
        else
            setenv(name, value, 1);
    }
    // Runs also when a test returns early. Objects for the same variable must end in reverse order
    // of creation, as nested scopes ensure, or an outdated value would be put back.
    ~ScopedVariable() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }
    // A copy would restore the variable a second time, possibly over a value set since.
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    // Only the pointer is kept, so the name must outlive the object; the string literals passed
    // below do.
    const char* name_;
    // Empty when the variable was not set, which differs from holding an empty string: the first
    // is restored by unsetting, the second by setting "".
    std::optional<std::string> old_;
};

TEST(DetectColorSupport, ReadsTheProcessEnvironment) {
    // Off a terminal only forcing gives colour; that keeps the expected levels fixed.
    if (isatty(STDOUT_FILENO) == 1) GTEST_SKIP() << "needs standard output redirected";
    // A TERM that would give Indexed256 on a terminal, so the None and Basic16 expected below show
    // that it does not count when output is redirected.
    ScopedVariable term("TERM", "xterm-256color");
    // These four are cleared so that whatever the shell or build system running the tests has set
    // cannot reach the expectations.
    ScopedVariable colorTerm("COLORTERM", nullptr);
    ScopedVariable cloud("GOOGLE_CLOUD_SHELL", nullptr);
    ScopedVariable ci("CI", nullptr);
    ScopedVariable cliColor("CLICOLOR", nullptr);
    {
        // Each block has its own scope, so its two variables are restored before the next block
        // sets them.
        ScopedVariable noColor("NO_COLOR", nullptr);
        ScopedVariable force("CLICOLOR_FORCE", nullptr);
        EXPECT_EQ(levelName(detectColorSupport()), "None");
    }
    {
        // An empty NO_COLOR counts as not set, so forcing takes effect and gives Basic16.
        ScopedVariable noColor("NO_COLOR", "");
        ScopedVariable force("CLICOLOR_FORCE", "1");
        EXPECT_EQ(levelName(detectColorSupport()), "Basic16");
    }
    {
        // The same forcing with a non-empty NO_COLOR: the level falls from Basic16 to None.
        ScopedVariable noColor("NO_COLOR", "1");
        ScopedVariable force("CLICOLOR_FORCE", "1");
        EXPECT_EQ(levelName(detectColorSupport()), "None");
    }
}

} // namespace
