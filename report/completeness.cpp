#include "report/completeness.hpp"

namespace {

// Process-wide because any printer at any depth may lose lines, and only the exit status
// reads the mark: a parameter through every printer would carry one bit past all of them.
bool incomplete = false;

} // namespace

bool leavesReportIncomplete(Query query, const Failure& failure) {
    switch (query) {
    case Query::LinkLookup:
        // The kernel's error answer says there is no such link: the route's device is gone,
        // or the route has none. That is what the line shows, not a loss.
        return failure.kind != FailureKind::KernelReply;
    case Query::Listing:
    case Query::NamespaceId:
        // A kernel that cannot give ids at all is no failure (namespaceIdOf gives no id);
        // anything else lost what was asked.
        return true;
    }
    return true;
}

void noteFailure(Query query, const Failure& failure) {
    if (leavesReportIncomplete(query, failure)) incomplete = true;
}

bool reportIncomplete() {
    return incomplete;
}
