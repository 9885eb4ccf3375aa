#include "kernel/allocation_guard.hpp"

#include <cerrno>
#include <gtest/gtest.h>
#include <new>
#include <string>

namespace {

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
    ASSERT_TRUE(memoryIsSetAside());
    bool givenBack = true;
    const Result<std::string> outcome = guardAllocation([&givenBack]() -> Result<std::string> {
        try {
            allocationFailed();
        } catch (const std::bad_alloc&) {
            givenBack = !memoryIsSetAside();
            throw;
        }
    });
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error().errorNumber, ENOMEM);
    EXPECT_TRUE(givenBack);
    EXPECT_TRUE(memoryIsSetAside());
}

// The handler operator new calls when an allocation fails is the one that gives the memory
// back: without it, the runtime would need memory of its own to throw. (Under the sanitizers
// operator new never calls a handler, so the test calls the one installed.)
TEST(GuardAllocation, AFailingOperatorNewGivesTheMemoryBack) {
    ASSERT_TRUE(setAsideMemoryForFailures());
    const std::new_handler handler = std::get_new_handler();
    ASSERT_NE(handler, nullptr);
    bool givenBack = false;
    const Result<std::string> outcome = guardAllocation([&]() -> Result<std::string> {
        try {
            handler();
        } catch (const std::bad_alloc&) {
            givenBack = !memoryIsSetAside();
            throw;
        }
        return std::string("the handler returned");
    });
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error().errorNumber, ENOMEM);
    EXPECT_TRUE(givenBack);
    EXPECT_TRUE(memoryIsSetAside());
}

} // namespace
