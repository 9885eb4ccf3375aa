/*
 * Sets the attributes of the report's styles in one place and stores the colour level beside them,
 * unused until text is rendered.
 */
#include "term/styles.hpp"

ReportStyles buildStyles(ColorSupport level) {
    // The palette indices are the same at every level; rendering reduces them to base colours at
    // Basic16.
    return ReportStyles{
        .level = level,
        .headerStyle = TextStyle{.bold = true, .faint = false, .foreground = 63},
        .ipStyle = TextStyle{.bold = false, .faint = false, .foreground = 203},
        .upStyle = TextStyle{.bold = false, .faint = false, .foreground = 42},
        .downStyle = TextStyle{.bold = false, .faint = false, .foreground = 196},
        .addrStyle = TextStyle{.bold = false, .faint = true, .foreground = std::nullopt},
        .infoStyle = TextStyle{.bold = false, .faint = false, .foreground = 33},
    };
}
