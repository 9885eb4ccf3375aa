/*
 * Turns interface flags into one styled word, appended.
 */
#include "report/state_word.hpp"

#include "term/render.hpp"

#include <net/if.h>

void appendStateWord(std::string& out, std::uint32_t flags, const ReportStyles& styles,
                     ColorSupport level) {
    // Masked, not compared whole: other bits may be set too.
    if (flags & IFF_UP)
        appendRendered(out, level, styles.upStyle, "UP");
    else
        appendRendered(out, level, styles.downStyle, "DOWN");
}
