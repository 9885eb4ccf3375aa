#pragma once

#include <cstdlib>

// Under CI a missing prerequisite fails the case; elsewhere it is a skip with its reason.
inline bool runningInCi() {
    const char* ci = std::getenv("CI");
    return ci != nullptr && *ci != '\0';
}
