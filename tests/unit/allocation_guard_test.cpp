#include "kernel/allocation_guard.hpp"

#include <cerrno>
#include <cstddef>
#include <gtest/gtest.h>
#include <malloc.h>
#include <new>
#include <string>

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
// the memory is set aside again for the next one.
TEST(GuardAllocation, TheMemorySetAsideIsGivenBackAndSetAsideAgain) {
    ASSERT_TRUE(setAsideMemoryForFailures());
    const std::size_t before = allocatedBytes();
    std::size_t atTheFailure = before;
    const Result<std::string> outcome = guardAllocation([&]() -> Result<std::string> {
        try {
            allocationFailed();
        } catch (const std::bad_alloc&) {
            atTheFailure = allocatedBytes();
            throw;
        }
    });
    const std::size_t after = allocatedBytes();
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error().errorNumber, ENOMEM);
    EXPECT_GE(before, atTheFailure + kGivenBack) << "the memory set aside was not given back";
    EXPECT_GE(after, atTheFailure + kGivenBack) << "the memory was not set aside again";
}

// The handler operator new calls when an allocation fails is the one that gives the memory
// back: without it, the runtime would need memory of its own to throw. (Under the sanitizers
// operator new never calls a handler, so the test calls the one installed.)
TEST(GuardAllocation, AFailingOperatorNewGivesTheMemoryBack) {
    ASSERT_TRUE(setAsideMemoryForFailures());
    const std::new_handler handler = std::get_new_handler();
    ASSERT_NE(handler, nullptr);
    const std::size_t before = allocatedBytes();
    std::size_t atTheFailure = before;
    const Result<std::string> outcome = guardAllocation([&]() -> Result<std::string> {
        try {
            handler();
        } catch (const std::bad_alloc&) {
            atTheFailure = allocatedBytes();
            throw;
        }
        return std::string("the handler returned");
    });
    const std::size_t after = allocatedBytes();
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error().errorNumber, ENOMEM);
    EXPECT_GE(before, atTheFailure + kGivenBack) << "the memory set aside was not given back";
    EXPECT_GE(after, atTheFailure + kGivenBack) << "the memory was not set aside again";
}

} // namespace
