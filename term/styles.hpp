#pragma once

#include "term/color_support.hpp"
#include "term/text_style.hpp"

// The six styles of the report and the colour level they are written at: one value, built
// once and handed to every line.
struct ReportStyles {
    ColorSupport level = ColorSupport::None; // standard output's, fixed for the run
    TextStyle headerStyle;                   // interface names and the main route heading
    TextStyle ipStyle;                       // address texts
    TextStyle upStyle;                       // "UP"
    TextStyle downStyle;                     // "DOWN"
    TextStyle addrStyle;                     // the hardware-address and MTU fields
    TextStyle infoStyle;                     // the informational lines of a veth block
};

[[nodiscard]] ReportStyles buildStyles(ColorSupport level);
