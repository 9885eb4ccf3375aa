#pragma once

#include "term/text_style.hpp"

// The six styles of the report, built once and shared by every printer.
struct ReportStyles {
    TextStyle headerStyle; // interface names and the main route heading
    TextStyle ipStyle;     // address texts
    TextStyle upStyle;     // "UP"
    TextStyle downStyle;   // "DOWN"
    TextStyle addrStyle;   // the hardware-address and MTU fields
    TextStyle infoStyle;   // the informational lines of a veth block
};

[[nodiscard]] ReportStyles buildStyles();
