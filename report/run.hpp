#pragma once

// The whole report: prints it on standard output and returns the exit status.
[[nodiscard]] int runReport();
