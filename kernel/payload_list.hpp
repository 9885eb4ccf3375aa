#pragma once

#include "kernel/bytes.hpp"

#include <cstddef>
#include <utility>
#include <vector>

// The payloads of one exchange, in the order received, kept in one contiguous buffer so
// that a dump of thousands of messages costs two growing vectors, not one per message.
class PayloadList {
public:
    void append(Bytes payload) {
        spans_.emplace_back(bytes_.size(), payload.size());
        bytes_.insert(bytes_.end(), payload.begin(), payload.end());
    }
    [[nodiscard]] std::size_t size() const { return spans_.size(); }
    [[nodiscard]] bool empty() const { return spans_.empty(); }
    [[nodiscard]] Bytes operator[](std::size_t i) const {
        return Bytes(bytes_).subspan(spans_[i].first, spans_[i].second);
    }

private:
    std::vector<std::byte> bytes_;
    std::vector<std::pair<std::size_t, std::size_t>> spans_;
};
