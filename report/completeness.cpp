#include "report/completeness.hpp"

#include <cerrno>

namespace {

// Process-wide because any printer at any depth may lose lines, and only the exit status
// reads the mark: a parameter through every printer would carry one bit past all of them.
// The tool runs one thread by design, so nothing guards it.
bool incomplete = false;

// The tool, the system or the kernel ran out of descriptors, memory or buffers: what could not
// be opened may well have held what the report looks for.
bool ranOut(const Failure& failure) {
    if (failure.kind != FailureKind::System) return false;
    switch (failure.errorNumber) {
    case EMFILE:
    case ENFILE:
    case ENOMEM:
    case ENOBUFS:
        return true;
    default:
        return false;
    }
}

bool kernelSaid(const Failure& failure, int errorNumber) {
    return failure.kind == FailureKind::KernelReply && failure.errorNumber == errorNumber;
}

} // namespace

bool leavesReportIncomplete(Query query, const Failure& failure) {
    switch (query) {
    case Query::LinkLookup:
        // The kernel says there is no such link: the route's device has gone since the route
        // dump. That is what the line shows, not a loss; any other answer lost the name.
        return !kernelSaid(failure, ENODEV);
    case Query::LinkLookupOfNone:
        // A request that names no link is refused as invalid: the route has no device.
        return !kernelSaid(failure, EINVAL);
    case Query::Listing:
    case Query::NamespaceId:
        // A kernel that cannot give ids at all is no failure (namespaceIdOf gives no id);
        // anything else lost what was asked.
        return true;
    case Query::NamedNamespace:
        // A directory or an entry that is missing, not a namespace, or not the user's to
        // open holds none the report could show (ENOENT, EACCES, EPERM, ELOOP, ENOTDIR,
        // ENXIO, another file): skipped. Only running out is a loss.
        return ranOut(failure);
    }
    return true;
}

void noteFailure(Query query, const Failure& failure) {
    if (leavesReportIncomplete(query, failure)) incomplete = true;
}

bool reportIncomplete() {
    return incomplete;
}
