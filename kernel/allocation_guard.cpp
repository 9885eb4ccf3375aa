#include "kernel/allocation_guard.hpp"

#include <cstdlib>

namespace {

// Far more than the exception and the failure's text need. Process-wide, like the
// new-handler that gives it back.
constexpr std::size_t kSetAside = 4096;
void* setAside = nullptr;

// Called by operator new when an allocation fails: never asks for a retry, which could take
// the memory just given back.
[[noreturn]] void giveBackAndThrow() {
    std::free(setAside);
    setAside = nullptr;
    throw std::bad_alloc();
}

} // namespace

bool setAsideMemoryForFailures() noexcept {
    if (setAside == nullptr) setAside = std::malloc(kSetAside);
    if (setAside == nullptr) return false;
    std::set_new_handler(giveBackAndThrow);
    return true;
}
