#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>

using Bytes = std::span<const std::byte>;

// Reads a value of T from the front of a span; nothing when the span is too short.
// Copies rather than casts, so alignment of the receive buffer never matters.
template <class T> [[nodiscard]] std::optional<T> readValue(Bytes bytes) {
    if (bytes.size() < sizeof(T)) return std::nullopt;
    T value;
    std::memcpy(&value, bytes.data(), sizeof(T));
    return value;
}
