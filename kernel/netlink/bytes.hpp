#pragma once

#include <cstddef>
#include <span>

using Bytes = std::span<const std::byte>;
