#include "report/run.hpp"
#include "report/standard_streams.hpp"

int main() {
    if (!holdStandardStreams()) return 1;
    return runReport();
}
