#pragma once

#include "kernel/queries/route.hpp"

// "dst via dev" at the given indentation, never styled; the device is looked up in the
// current namespace when the line is printed.
void printRouteLine(int indentation, const RouteRecord& route);

// The main section's route lines, two spaces in; nothing when the dump fails.
void printMainRoutes();
