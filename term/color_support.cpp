/*
 * Decides how much colour standard output gets. detectColorSupport gathers the environment and the
 * terminal test, and chooseColorSupport applies the user's switches around the level that
 * terminalLevel derives from the terminal's variables. The gathered views point into the process
 * environment, which must stay unchanged until the choice is made.
 */
#include "term/color_support.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

constexpr std::array<std::string_view, 6> directTerminals{
    "alacritty", "contour", "rio", "wezterm", "xterm-ghostty", "xterm-kitty"};

std::string lowerAscii(std::string_view text) {
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

ColorSupport terminalLevel(const ColorEnvironment& env, bool stdoutIsTerminal) {
    // This comes before the terminal's own claims, so a pipe gets None even with
    // COLORTERM=truecolor.
    if (!env.ci.empty() || !stdoutIsTerminal) return ColorSupport::None;
    if (env.googleCloudShell == "true") return ColorSupport::Direct24;
    const std::string colorTerm = lowerAscii(env.colorTerm);
    if (colorTerm == "yes" || colorTerm == "true") return ColorSupport::Indexed256;
    if (colorTerm == "24bit" || colorTerm == "truecolor") {
        // tmux also names itself screen in TERM but, unlike screen, passes 24-bit colour on.
        if (env.term.starts_with("screen") && env.termProgram != "tmux")
            return ColorSupport::Indexed256;
        return ColorSupport::Direct24;
    }
    if (std::ranges::find(directTerminals, env.term) != directTerminals.end())
        return ColorSupport::Direct24;
    if (env.term == "linux" || env.term == "xterm") return ColorSupport::Basic16;
    // The order matters, because "256color" contains "color": xterm-256color must match here, or
    // the next test would lower it to Basic16.
    if (env.term.contains("256color")) return ColorSupport::Indexed256;
    if (env.term.contains("color") || env.term.contains("ansi")) return ColorSupport::Basic16;
    return ColorSupport::None;
}

std::string_view variable(const char* name) {
    const char* value = std::getenv(name);
    // A string_view cannot be built from a null pointer, so an unset variable becomes an empty
    // view.
    return value == nullptr ? std::string_view{} : std::string_view{value};
}

} // namespace

ColorSupport chooseColorSupport(const ColorEnvironment& env, bool stdoutIsTerminal) {
    if (!env.noColor.empty()) return ColorSupport::None;
    // CLICOLOR_FORCE=0 counts as not forcing. Forcing beats CLICOLOR=0, but not NO_COLOR, which
    // has already returned.
    const bool forced = !env.cliColorForce.empty() && env.cliColorForce != "0";
    if (env.cliColor == "0" && !forced) return ColorSupport::None;
    const ColorSupport level = terminalLevel(env, stdoutIsTerminal);
    // Forcing only lifts None: a pipe with TERM=xterm-256color gets Basic16, while a terminal
    // found to be Indexed256 keeps that level.
    if (forced && level == ColorSupport::None) return ColorSupport::Basic16;
    return level;
}

ColorSupport detectColorSupport() {
    const ColorEnvironment env{
        .noColor = variable("NO_COLOR"),
        .cliColor = variable("CLICOLOR"),
        .cliColorForce = variable("CLICOLOR_FORCE"),
        .ci = variable("CI"),
        .googleCloudShell = variable("GOOGLE_CLOUD_SHELL"),
        .term = variable("TERM"),
        .colorTerm = variable("COLORTERM"),
        .termProgram = variable("TERM_PROGRAM"),
    };
    return chooseColorSupport(env, isatty(STDOUT_FILENO) == 1);
}
