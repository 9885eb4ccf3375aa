#pragma once

#include <string_view>

enum class ColorSupport { None, Basic16, Indexed256, Direct24 };

// The environment as the colour choice reads it; an unset variable is empty.
struct ColorEnvironment {
    std::string_view noColor{};          // NO_COLOR
    std::string_view cliColor{};         // CLICOLOR
    std::string_view cliColorForce{};    // CLICOLOR_FORCE
    std::string_view ci{};               // CI
    std::string_view googleCloudShell{}; // GOOGLE_CLOUD_SHELL
    std::string_view term{};             // TERM
    std::string_view colorTerm{};        // COLORTERM
    std::string_view termProgram{};      // TERM_PROGRAM
};

// Pure choice of the colour level from the environment and the terminal test.
[[nodiscard]] ColorSupport chooseColorSupport(const ColorEnvironment& env, bool stdoutIsTerminal);

// Reads the process environment and isatty(1). The run asks once, where its first line is
// made, and hands the level on with the styles (term/styles.hpp).
[[nodiscard]] ColorSupport detectColorSupport();
