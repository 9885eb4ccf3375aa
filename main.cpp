#include "report/run.hpp"

int main() {
    return runReport();
}
