#include "kernel/allocation_guard.hpp"

#include <cerrno>
#include <cstddef>
#include <gtest/gtest.h>
#include <malloc.h>
#include <new>
#include <string>
#include <utility>

#if defined(__SANITIZE_ADDRESS__)
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

// The bytes the process holds from the allocator: under AddressSanitizer its own count, since
// the C library's statistics do not see its allocator; else the C library's.
std::size_t allocatedBytes() {
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

// Far less than what is set aside, far more than the exception that a failure throws.
constexpr std::size_t kGivenBack = 2048;

TEST(GuardAllocation, AFailedAllocationFailsTheQuery) {
    const Result<std::string> outcome =
        guardAllocation([]() -> Result<std::string> { throw std::bad_alloc(); });
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error().text, "cannot allocate memory");
    EXPECT_EQ(outcome.error().kind, FailureKind::System);
    EXPECT_EQ(outcome.error().errorNumber, ENOMEM);

    const Result<std::string> fine =
        guardAllocation([]() -> Result<std::string> { return std::string(100, 'x'); });
    EXPECT_EQ(fine.value(), std::string(100, 'x'));
}

// A failure gives the memory set aside back so that it can be reported; once it is caught,
// the guard sets it aside again for the next one. Both ways a failure comes: allocationFailed,
// for realloc and the like, and the handler that operator new calls, without which the runtime
// would need memory of its own to throw. (Under the sanitizers operator new never calls a
// handler, so the case calls the one installed.)
TEST(GuardAllocation, AFailureGivesTheMemoryBackAndTheGuardSetsItAsideAgain) {
    ASSERT_TRUE(setAsideMemoryForFailures());
    const std::new_handler installed = std::get_new_handler();
    ASSERT_NE(installed, nullptr);
    const std::pair<const char*, std::new_handler> failures[] = {
        {"allocationFailed", allocationFailed},
        {"the installed new-handler", installed},
    };
    for (const auto& [what, fail] : failures) {
        const std::size_t before = allocatedBytes();
        std::size_t atTheFailure = before;
        const Result<std::string> outcome = guardAllocation([&]() -> Result<std::string> {
            try {
                fail();
            } catch (const std::bad_alloc&) {
                atTheFailure = allocatedBytes();
                throw;
            }
            return std::string("the failure returned");
        });
        const std::size_t after = allocatedBytes();
        ASSERT_FALSE(outcome) << what;
        EXPECT_EQ(outcome.error().errorNumber, ENOMEM) << what;
        EXPECT_GE(before, atTheFailure + kGivenBack)
            << what << ": the memory set aside was not given back";
        EXPECT_GE(after, atTheFailure + kGivenBack)
            << what << ": the memory was not set aside again";
    }
}

} // namespace
