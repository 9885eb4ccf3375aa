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
        // Every query turns a failed allocation into its own failure; this is memory running
        // out while lines were built between queries. What is pending goes out, and the
        // status says that the report is not whole rather than the process aborting.
        flushOutput();
    }
    return closeOutput() ? status : 1;
}
