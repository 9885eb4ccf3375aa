#pragma once

#include <expected>
#include <string>
#include <utility>

// A failed query carries the text that a caller may print; nothing reports by throwing.
struct Failure {
    std::string text;
};

template <class T> using Result = std::expected<T, Failure>;

[[nodiscard]] inline std::unexpected<Failure> fail(std::string text) {
    return std::unexpected(Failure{std::move(text)});
}
