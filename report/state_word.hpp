#pragma once

#include "term/styles.hpp"

#include <cstdint>
#include <string>

// "UP" in upStyle when IFF_UP is set, otherwise "DOWN" in downStyle; carrier plays no part.
// Appended to the line being built.
void appendStateWord(std::string& out, std::uint32_t flags, const ReportStyles& styles);
