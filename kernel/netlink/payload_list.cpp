#include "kernel/netlink/payload_list.hpp"

#include "kernel/allocation_guard.hpp"

#include <algorithm>
#include <cstring>

namespace {

// The largest buffer given back so far, waiting for the next list. Process-wide, since a run
// is one thread by design. Not thread_local: the C library registers the destructor of a
// thread-local object when it is first touched, inside a query, and where memory has run out
// it aborts the process there instead of failing the allocation. Constant-initialised, so
// nothing runs for it before main but the registration of its destructor.
constinit PayloadList::Storage spare;

} // namespace

PayloadList::PayloadList() : storage_(std::exchange(spare, {})) {
    storage_.used = 0;
    storage_.spans.clear();
}

PayloadList::PayloadList(const PayloadList& other) : PayloadList() {
    for (std::size_t i = 0; i < other.size(); ++i)
        append(other[i]);
}

PayloadList::PayloadList(PayloadList&& other) noexcept
    : storage_(std::exchange(other.storage_, {})) {}

PayloadList& PayloadList::operator=(PayloadList other) noexcept {
    std::swap(storage_, other.storage_);
    return *this;
}

PayloadList::~PayloadList() {
    if (storage_.capacity > spare.capacity) spare = std::move(storage_);
}

void PayloadList::reserveMore(std::size_t length) {
    if (storage_.capacity - storage_.used >= length) return;
    const std::size_t capacity = std::max(storage_.capacity * 2, storage_.used + length);
    // Not value-initialised: every byte read was first received or copied in.
    void* grown = std::realloc(storage_.bytes.get(), capacity);
    if (grown == nullptr) allocationFailed(); // the old block stays, and is freed with the list
    (void)storage_.bytes.release();
    storage_.bytes.reset(static_cast<std::byte*>(grown));
    storage_.capacity = capacity;
}

void PayloadList::appendCopy(Bytes payload) {
    reserveMore(payload.size());
    if (!payload.empty())
        std::memcpy(storage_.bytes.get() + storage_.used, payload.data(), payload.size());
    storage_.spans.emplace_back(storage_.used, payload.size());
    storage_.used += payload.size();
}

std::span<std::byte> PayloadList::receiveArea(std::size_t length) {
    reserveMore(length);
    return {storage_.bytes.get() + storage_.used, length};
}

Bytes PayloadList::keepReceived(std::size_t length) {
    const Bytes kept(storage_.bytes.get() + storage_.used, length);
    storage_.used += length;
    return kept;
}
