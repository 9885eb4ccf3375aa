#pragma once

#include "kernel/netlink/bytes.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <utility>
#include <vector>

// The payloads of one exchange, in the order received, kept in one contiguous buffer. The
// exchange receives each datagram straight into that buffer, so a payload is recorded where
// it already lies rather than copied; payloads from elsewhere (a test's bytes) are copied in.
// The buffer of a list that goes is kept for the next one in the run, so the queries of a
// run reuse one receive buffer instead of allocating and growing one each.
class PayloadList {
public:
    // Inline, as every query makes and drops one: the spare buffer is taken member by member
    // (a moved-from pointer and vector are empty, and the sizes beside them are set to
    // match), and given back when it is larger than the one waiting.
    PayloadList() : storage_(std::move(spare_)) {
        spare_.capacity = 0;
        storage_.used = 0;
        storage_.count = 0;
    }
    PayloadList(const PayloadList& other);
    PayloadList(PayloadList&& other) noexcept;
    PayloadList& operator=(PayloadList other) noexcept;
    ~PayloadList() {
        if (storage_.capacity > spare_.capacity) spare_ = std::move(storage_);
    }

    // Inline for the common case, a payload inside the received bytes with room for its span:
    // one per message of a dump, a million in a report over a thousand links.
    void append(Bytes payload) {
        if (holds(payload) && storage_.count < storage_.spans.size()) [[likely]]
            storage_.spans[storage_.count++] = {offsetOf(payload), payload.size()};
        else
            appendOutOfLine(payload);
    }
    // Appends payloads that lie in the buffer (see holds), for the loop over one received
    // datagram's messages, which checks that once for the whole datagram. The spans' room and
    // count are held here, where they can stay in registers, rather than read through the list
    // at every message; the count goes back to the list when the recorder goes.
    class Recorder {
    public:
        explicit Recorder(PayloadList& list)
            : list_(list), base_(list.storage_.bytes.get()), spans_(list.storage_.spans.data()),
              count_(list.storage_.count), room_(list.storage_.spans.size()) {}
        Recorder(const Recorder&) = delete;
        Recorder& operator=(const Recorder&) = delete;
        ~Recorder() { list_.storage_.count = count_; }

        void append(Bytes payload) {
            if (count_ == room_) [[unlikely]]
                grow();
            spans_[count_++] = {static_cast<std::size_t>(payload.data() - base_), payload.size()};
        }
        [[nodiscard]] std::size_t size() const { return count_; }

    private:
        void grow() {
            list_.storage_.count = count_;
            list_.growSpans();
            spans_ = list_.storage_.spans.data();
            room_ = list_.storage_.spans.size();
        }
        PayloadList& list_;
        const std::byte* base_;
        std::pair<std::size_t, std::size_t>* spans_;
        std::size_t count_;
        std::size_t room_;
    };
    [[nodiscard]] std::size_t size() const { return storage_.count; }
    [[nodiscard]] bool empty() const { return storage_.count == 0; }
    [[nodiscard]] Bytes operator[](std::size_t i) const {
        const auto [offset, length] = storage_.spans[i];
        return Bytes(storage_.bytes.get() + offset, length);
    }

    // Room for `length` bytes past the end of the list for a receive to fill; then
    // keepReceived(n) takes the first n of them into the buffer and returns them, so that
    // appending payloads that lie inside them copies nothing.
    [[nodiscard]] std::span<std::byte> receiveArea(std::size_t length) {
        if (storage_.capacity - storage_.used < length) reserveMore(length);
        return {storage_.bytes.get() + storage_.used, length};
    }
    Bytes keepReceived(std::size_t length) {
        const Bytes kept(storage_.bytes.get() + storage_.used, length);
        storage_.used += length;
        return kept;
    }
    // Whether `bytes` lie in what the buffer holds, as those returned by keepReceived do.
    [[nodiscard]] bool holds(Bytes bytes) const {
        const auto at = reinterpret_cast<std::uintptr_t>(bytes.data());
        const auto begin = reinterpret_cast<std::uintptr_t>(storage_.bytes.get());
        return storage_.bytes && at >= begin && at + bytes.size() <= begin + storage_.used;
    }
    // Copies bytes from elsewhere to the end of the buffer, as a receive would have put them.
    Bytes keepCopy(Bytes bytes);

    // Held as malloc gives it, so that growing it is a realloc: the C library moves a large
    // block by remapping its pages, where a new block would copy every byte received so far
    // (a link dump of a thousand bridges is megabytes).
    struct FreeBytes {
        void operator()(std::byte* bytes) const { std::free(bytes); }
    };
    struct Storage {
        std::unique_ptr<std::byte, FreeBytes> bytes;
        std::size_t capacity = 0;
        std::size_t used = 0;
        // The offset and length of each payload, the first `count` entries. The vector is kept
        // at its full size, so that adding a span is a store and growing it is out of line.
        std::vector<std::pair<std::size_t, std::size_t>> spans;
        std::size_t count = 0;
    };

private:
    [[nodiscard]] std::size_t offsetOf(Bytes payload) const {
        return static_cast<std::size_t>(payload.data() - storage_.bytes.get());
    }
    // A payload from elsewhere, copied in, or one with no room left for its span.
    void appendOutOfLine(Bytes payload);
    // Room for more spans, doubled as a vector grows by itself.
    void growSpans();
    // The largest buffer given back so far, waiting for the next list (payload_list.cpp).
    static Storage spare_;
    // Grows the buffer to hold `length` bytes past those used; called only when it cannot.
    void reserveMore(std::size_t length);
    Storage storage_;
};
