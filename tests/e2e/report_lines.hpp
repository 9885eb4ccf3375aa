#pragma once

#include <string_view>

// Whether a line (without its newline) is one of the plain-text line forms of the report.
[[nodiscard]] bool isReportLine(std::string_view line);

// Whether a line is one of the lines that end a run early.
[[nodiscard]] bool isErrorLine(std::string_view line);
