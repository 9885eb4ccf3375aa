/*
 * Tests the IFF_UP bit alone and appends one styled word, leaving any spacing around it to the
 * caller.
 */
#include "report/state_word.hpp"

#include "term/render.hpp"

#include <net/if.h>

void appendStateWord(std::string& out, std::uint32_t flags, const ReportStyles& styles) {
    if (flags & IFF_UP)
        appendRendered(out, styles.level, styles.upStyle, "UP");
    else
        appendRendered(out, styles.level, styles.downStyle, "DOWN");
}
