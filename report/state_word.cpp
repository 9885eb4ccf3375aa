#include "report/state_word.hpp"

#include "term/render.hpp"

#include <net/if.h>

std::string stateWord(std::uint32_t flags, const ReportStyles& styles) {
    if (flags & IFF_UP) return render(styles.upStyle, "UP");
    return render(styles.downStyle, "DOWN");
}
