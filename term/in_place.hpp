#pragma once

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstring>
#include <string>

// Appends to `out` what `write` writes at the pointer it is given, at most `most` bytes;
// `write` returns the end of what it wrote. The pieces of a line go straight into its buffer,
// with no temporary text and no append of its own per piece; the buffer grows only when the
// room for `most` more bytes is not there already. A write past `most` would be a fault of the
// caller's count: the test tree, built with assertions, stops on it.
template <class Write> void appendInPlace(std::string& out, std::size_t most, Write write) {
    const std::size_t start = out.size();
    out.resize_and_overwrite(start + most, [&](char* data, std::size_t) {
        const char* const end = write(data + start);
        assert(end >= data + start && end <= data + start + most);
        return static_cast<std::size_t>(end - data);
    });
}

// The report's indentations are two to eight spaces, and a call to fill so few costs more than
// the spaces: up to eight go as one block of eight, the rest of which what follows overwrites.
inline constexpr std::size_t indentationBlock = 8;

// Writes `count` spaces at `at` and returns their end. The room from `at` must hold
// max(count, indentationBlock) bytes, as every line's does at its start.
inline char* writeIndentation(char* at, std::size_t count) {
    if (count > indentationBlock) return std::fill_n(at, count, ' ');
    std::memcpy(at, "        ", indentationBlock);
    return at + count;
}
