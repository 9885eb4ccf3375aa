#include "kernel/allocation_guard.hpp"

#include <cstdlib>

namespace {

// Far more than the exception and the failure's text need. Process-wide, like the
// new-handler that gives it back.
constexpr std::size_t kSetAside = 4096;
void* setAside = nullptr;

} // namespace

// Also the new-handler, called by operator new when an allocation fails: never asks for a
// retry, which could take the memory just given back.
void allocationFailed() {
    std::free(setAside);
    setAside = nullptr;
    throw std::bad_alloc();
}

bool setAsideMemoryForFailures() noexcept {
    if (setAside == nullptr) setAside = std::malloc(kSetAside);
    if (setAside == nullptr) return false;
    std::set_new_handler(allocationFailed);
    return true;
}
