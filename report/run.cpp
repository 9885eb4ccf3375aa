#include "report/run.hpp"

int runReport() { return 0; }
