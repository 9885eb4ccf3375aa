#pragma once

#include "kernel/netlink/bytes.hpp"

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <span>
#include <utility>
#include <vector>

// The payloads of one exchange, in the order received, kept in one buffer. Each datagram is
// received straight into the buffer's free room, so a payload is recorded where it already
// lies rather than copied; payloads from elsewhere (a fixture's bytes) are copied to its end.
class PayloadList {
public:
    PayloadList() = default;
    PayloadList(const PayloadList& other);
    PayloadList(PayloadList&& other) noexcept = default;
    PayloadList& operator=(PayloadList other) noexcept;
    ~PayloadList() = default;

    [[nodiscard]] std::size_t size() const { return spans_.size(); }
    [[nodiscard]] bool empty() const { return spans_.empty(); }
    [[nodiscard]] Bytes operator[](std::size_t i) const {
        const auto [offset, length] = spans_[i];
        return Bytes(bytes_.get() + offset, length);
    }

    // Records a payload: where it lies when it lies in what the buffer holds, else as a copy.
    void append(Bytes payload);

    // Room for `length` bytes past what the buffer holds, for a receive to fill; then
    // keepReceived(n) takes the first n of them into the buffer and returns them. Growing
    // the buffer moves what it holds, so a span returned earlier is no longer valid after it.
    [[nodiscard]] std::span<std::byte> receiveArea(std::size_t length);
    Bytes keepReceived(std::size_t length);

private:
    [[nodiscard]] bool holds(Bytes bytes) const;

    // Held as malloc gives it, so that growing it is a realloc: the C library extends the
    // block in place or moves its pages, where a new block would copy every byte received so
    // far (a link dump of a thousand bridges is megabytes). Not value-initialised: every byte
    // read was first received or copied in.
    struct FreeBytes {
        void operator()(std::byte* bytes) const { std::free(bytes); }
    };
    std::unique_ptr<std::byte, FreeBytes> bytes_;
    std::size_t capacity_ = 0;
    std::size_t used_ = 0;
    // The offset and length of each payload.
    std::vector<std::pair<std::size_t, std::size_t>> spans_;
};
