#include "kernel/allocation_guard.hpp"
#include "report/output.hpp"
#include "report/run.hpp"
#include "report/standard_streams.hpp"

#include <new>

int main() {
    if (!holdStandardStreams()) return 1;
    if (!setAsideMemoryForFailures()) return 1;
    int status = 1;
    try {
        status = runReport();
    } catch (const std::bad_alloc&) {
        // The queries turn a failed allocation into their own failure; this is memory running
        // out elsewhere: while lines were built between queries, or a failure's text was.
        // What is pending goes out, and the status says that the report is not whole rather
        // than the process aborting.
        flushOutput();
    }
    return closeOutput() ? status : 1;
}
