#pragma once

#include <cassert>
#include <cstddef>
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
