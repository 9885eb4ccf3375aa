#include "report/output.hpp"

#include <cstdio>
#include <gtest/gtest.h>
#include <new>
#include <string>
#include <string_view>
#include <unistd.h>

namespace {

// What flushOutput writes, read from a pipe that stands in for standard output during it.
std::string flushedOutput() {
    int ends[2];
    if (::pipe(ends) != 0) {
        ADD_FAILURE() << "no pipe";
        return {};
    }
    (void)std::fflush(stdout);
    const int saved = ::dup(STDOUT_FILENO);
    ::dup2(ends[1], STDOUT_FILENO);
    ::close(ends[1]);
    flushOutput();
    ::dup2(saved, STDOUT_FILENO); // closes the pipe's last write end
    ::close(saved);
    std::string out;
    char buffer[256];
    ssize_t n = 0;
    while ((n = ::read(ends[0], buffer, sizeof buffer)) > 0)
        out.append(buffer, static_cast<std::size_t>(n));
    ::close(ends[0]);
    return out;
}

void appendText(std::string& out, std::string_view text) {
    out += text;
}

void appendHalfThenRunOut(std::string& out) {
    out += "half a li";
    throw std::bad_alloc();
}

TEST(PrintLine, MemoryRunningOutWhileALineIsBuiltLeavesNoneOfIt) {
    // After a flush the next line goes into an empty buffer; before one, it joins what waits.
    printLine(appendText, std::string_view("first\n"));
    EXPECT_EQ(flushedOutput(), "first\n");
    print("before\n");
    EXPECT_THROW(printLine(appendHalfThenRunOut), std::bad_alloc);
    printLine(appendText, std::string_view("after\n"));
    printLine(appendText, std::string_view("last\n"));
    EXPECT_EQ(flushedOutput(), "before\nafter\nlast\n");
    EXPECT_FALSE(outputFailed());
}

} // namespace
