#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string_view>

using Bytes = std::span<const std::byte>;

// Reads a value of T from the front of a span; nothing when the span is too short.
// Copies rather than casts, so alignment of the receive buffer never matters.
template <class T> [[nodiscard]] std::optional<T> readValue(Bytes bytes) {
    if (bytes.size() < sizeof(T)) return std::nullopt;
    T value;
    std::memcpy(&value, bytes.data(), sizeof(T));
    return value;
}

// A string attribute less its terminating NUL (the last byte, whatever it is), as a view of
// the attribute's bytes: the caller copies it once, straight into the field that keeps it.
[[nodiscard]] inline std::string_view readTerminatedString(Bytes bytes) {
    if (bytes.empty()) return {};
    return std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size() - 1);
}
