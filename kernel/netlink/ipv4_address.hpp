#pragma once

#include <array>
#include <cstdint>

// An IPv4 address as the wire carries it: four bytes, most significant first. The attribute
// readers make it and the records of the queries hold it; its texts are the report's.
using IPv4Address = std::array<std::uint8_t, 4>;
