#include "kernel/netlink/payload_list.hpp"

#include "kernel/allocation_guard.hpp"

#include <algorithm>
#include <cstring>

// Process-wide, since a run is one thread by design. Not thread_local: the C library
// registers the destructor of a thread-local object when it is first touched, inside a query,
// and where memory has run out it aborts the process there instead of failing the
// allocation. Constant-initialised, so nothing runs for it before main but the registration
// of its destructor.
constinit PayloadList::Storage PayloadList::spare_;

PayloadList::PayloadList(const PayloadList& other) : PayloadList() {
    for (std::size_t i = 0; i < other.size(); ++i)
        append(other[i]);
}

PayloadList::PayloadList(PayloadList&& other) noexcept : storage_(std::move(other.storage_)) {
    other.storage_.capacity = 0;
    other.storage_.used = 0;
    other.storage_.count = 0;
}

PayloadList& PayloadList::operator=(PayloadList other) noexcept {
    std::swap(storage_, other.storage_);
    return *this;
}

namespace {

// The least block the buffer starts with: past the size from which the C library maps a block
// of its own (128 KiB) and grows it by remapping its pages, so that a dump of megabytes (a
// thousand links) is never copied as it grows. A smaller first block would come from the heap
// and be moved, every byte received so far, at each of its first doublings.
constexpr std::size_t firstCapacity = std::size_t{256} << 10;

} // namespace

void PayloadList::reserveMore(std::size_t length) {
    const std::size_t capacity =
        std::max({storage_.capacity * 2, storage_.used + length, firstCapacity});
    // Not value-initialised: every byte read was first received or copied in.
    void* grown = std::realloc(storage_.bytes.get(), capacity);
    if (grown == nullptr) allocationFailed(); // the old block stays, and is freed with the list
    (void)storage_.bytes.release();
    storage_.bytes.reset(static_cast<std::byte*>(grown));
    storage_.capacity = capacity;
}

void PayloadList::appendOutOfLine(Bytes payload) {
    std::size_t offset = 0;
    if (holds(payload)) {
        offset = offsetOf(payload);
    } else {
        if (storage_.capacity - storage_.used < payload.size()) reserveMore(payload.size());
        if (!payload.empty())
            std::memcpy(storage_.bytes.get() + storage_.used, payload.data(), payload.size());
        offset = storage_.used;
        storage_.used += payload.size();
    }
    if (storage_.count == storage_.spans.size()) growSpans();
    storage_.spans[storage_.count++] = {offset, payload.size()};
}

// Doubled as a vector grows by itself, so that the run's allocations stay as they were.
void PayloadList::growSpans() {
    storage_.spans.resize(std::max<std::size_t>(storage_.spans.size() * 2, 1));
}

Bytes PayloadList::keepCopy(Bytes bytes) {
    const std::span<std::byte> area = receiveArea(bytes.size());
    if (!bytes.empty()) std::memcpy(area.data(), bytes.data(), bytes.size());
    return keepReceived(bytes.size());
}
