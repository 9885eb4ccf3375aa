#include "report/completeness.hpp"

namespace {

bool incomplete = false;

void markIncomplete() {
    incomplete = true;
}

} // namespace

void noteFailure(Query query, const Failure& failure) {
    switch (query) {
    case Query::LinkLookup:
        // The kernel's error answer says there is no such link: the route's device is gone,
        // or the route has none. That is what the line shows, not a loss.
        if (failure.kind == FailureKind::KernelReply) return;
        break;
    case Query::Listing:
    case Query::NamespaceId:
        // A kernel that cannot give ids at all is no failure (namespaceIdOf gives no id);
        // anything else lost what was asked.
        break;
    }
    markIncomplete();
}

bool reportIncomplete() {
    return incomplete;
}
