#pragma once

#include <cstdint>
#include <string>

#include "term/styles.hpp"

// "UP" in upStyle when IFF_UP is set, otherwise "DOWN" in downStyle; carrier plays no part.
[[nodiscard]] std::string stateWord(std::uint32_t flags, const ReportStyles& styles);
