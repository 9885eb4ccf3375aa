#pragma once

#include "kernel/queries/route.hpp"

#include <optional>
#include <string>
#include <string_view>

// "dst via gw dev name" at the given indentation, never styled, appended to `out`: a
// missing gateway or device leaves its space, "  10.200.1.0/24  dev veth0". The device is
// the name of the link with the route's output index, or none when that could not be had.
void appendRouteLine(std::string& out, int indentation, const RouteRecord& route,
                     std::optional<std::string_view> device);
