#pragma once

#include <cstdlib>

// Whether the suite runs under CI, where a missing prerequisite fails the case; elsewhere it is
// a skip with its reason. The unit and the end-to-end cases ask the same.
inline bool runningInCi() {
    const char* ci = std::getenv("CI");
    return ci != nullptr && *ci != '\0';
}
