#pragma once

#include "kernel/failure.hpp"
#include "kernel/netlink/bytes.hpp"
#include "kernel/netlink/ipv4_address.hpp"
#include "kernel/netlink/payload_list.hpp"
#include "kernel/netlink/request.hpp"
#include "kernel/queries/link.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

// One IPv4 address of a link as an RTM_NEWADDR message describes it.
struct AddressRecord {
    std::uint32_t linkIndex = 0;        // ifa_index
    std::uint8_t family = 0;            // ifa_family
    std::optional<IPv4Address> address; // none: the record has no valid address
    std::uint8_t prefixLength = 0;
};

// The address records of one link, in order. Every link of a report asks for its own and drops
// them after its lines, so the storage of a list that goes is kept for the next one in the run
// (as PayloadList keeps its buffer): a thousand links take one allocation, not a thousand.
class AddressList {
public:
    // Inline, as every link makes and drops one: a moved-from vector is empty, so the spare is
    // taken as it is and the list starts empty.
    AddressList() noexcept : records_(std::move(spare_)) {}
    AddressList(const AddressList& other) : AddressList() {
        for (const AddressRecord& record : other)
            push_back(record);
    }
    AddressList(AddressList&& other) noexcept : records_(std::move(other.records_)) {}
    AddressList& operator=(AddressList other) noexcept {
        records_.swap(other.records_);
        return *this;
    }
    // The storage is given back, emptied, when it is larger than the one waiting.
    ~AddressList() {
        if (records_.capacity() > spare_.capacity()) {
            records_.clear();
            spare_.swap(records_);
        }
    }

    void push_back(const AddressRecord& record) { records_.push_back(record); }
    [[nodiscard]] std::size_t size() const { return records_.size(); }
    [[nodiscard]] bool empty() const { return records_.empty(); }
    [[nodiscard]] const AddressRecord& operator[](std::size_t i) const { return records_[i]; }
    [[nodiscard]] const AddressRecord* begin() const { return records_.data(); }
    [[nodiscard]] const AddressRecord* end() const { return records_.data() + records_.size(); }

private:
    // The largest storage given back so far, empty, waiting for the next list (address.cpp).
    static std::vector<AddressRecord> spare_;
    std::vector<AddressRecord> records_;
};

// Decodes one RTM_NEWADDR payload: the 8-byte ifaddrmsg, then its attributes. Which of
// IFA_LOCAL and IFA_ADDRESS is shown follows the point-to-point rule in the decoder.
[[nodiscard]] Result<AddressRecord> decodeAddress(Bytes payload);

// The records of one link, AF_INET only, in dump order; any payload that does not decode
// fails the whole list.
[[nodiscard]] Result<AddressList> addressesOfLink(const PayloadList& payloads,
                                                  std::uint32_t linkIndex);

// The dump request for the IPv4 addresses of one link: ifa_index names the link, for a kernel
// that filters the dump on a socket with strict checking (see Request::kernelFilter).
[[nodiscard]] Request addressRequest(std::uint32_t linkIndex);

// Whether an address dump's failure says that its link is gone: the kernel's ENODEV, which
// only a dump it filters for a link can end with.
[[nodiscard]] bool linkGone(const Failure& failure);

// The IPv4 addresses of one link of the calling thread's current namespace, in the
// kernel's order. The kernel is asked for that link's IPv4 addresses (a kernel that cannot
// filter sends every one) and only the link's own are kept. A link gone since it was listed
// has none.
[[nodiscard]] Result<AddressList> listIPv4Addresses(const LinkRecord& link);
