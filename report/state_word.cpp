#include "report/state_word.hpp"

#include <net/if.h>

char* writeStateWord(char* at, std::uint32_t flags, const ReportStyles& styles,
                     ColorSupport level) {
    if (flags & IFF_UP) return writeStyled(at, level, styles.upStyle, "UP");
    return writeStyled(at, level, styles.downStyle, "DOWN");
}
