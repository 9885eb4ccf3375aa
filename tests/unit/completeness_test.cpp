#include "report/completeness.hpp"

#include <cerrno>
#include <gtest/gtest.h>
#include <string>

namespace {

// Which failed queries leave the report incomplete. Only a named absence is no loss: the
// kernel saying that a route's device is gone (ENODEV), or that a route without one names no
// link (EINVAL at index 0); and, for the named namespaces (starting their
// scan, opening, checking or entering one), an entry that cannot be a namespace or that the
// user may not open. Running out of something hides what the entry holds.
TEST(LeavesReportIncomplete, OnlyANamedAbsenceIsNoLoss) {
    const Failure noSuchDevice{"no such device", FailureKind::KernelReply, ENODEV};
    const Failure interrupted{"results may be incomplete or inconsistent",
                              FailureKind::Interrupted};
    const Failure malformedReply{"invalid argument", FailureKind::Malformed};
    const Failure notNamespace{"not a namespace file", FailureKind::WrongFile};
    auto system = [](const char* text, int errorNumber) {
        return Failure{text, FailureKind::System, errorNumber};
    };
    auto kernelSays = [](const char* text, int errorNumber) {
        return Failure{text, FailureKind::KernelReply, errorNumber};
    };
    const struct {
        Query query;
        Failure failure;
        bool incomplete;
    } cases[] = {
        {Query::LinkLookup, noSuchDevice, false},
        {Query::LinkLookup, kernelSays("invalid argument", EINVAL), true},
        {Query::LinkLookup, kernelSays("no buffer space available", ENOBUFS), true},
        {Query::LinkLookup, kernelSays("message too long", EMSGSIZE), true},
        {Query::LinkLookup, kernelSays("operation not permitted", EPERM), true},
        {Query::LinkLookup, system("too many open files", EMFILE), true},
        {Query::LinkLookup, malformedReply, true},
        {Query::LinkLookupOfNone, kernelSays("invalid argument", EINVAL), false},
        {Query::LinkLookupOfNone, noSuchDevice, true},
        {Query::LinkLookupOfNone, system("invalid argument", EINVAL), true},
        {Query::LinkLookupOfNone, kernelSays("no buffer space available", ENOBUFS), true},
        {Query::Listing, noSuchDevice, true},
        {Query::Listing, interrupted, true},
        {Query::Listing, system("too many open files", EMFILE), true},
        {Query::NamespaceId, noSuchDevice, true},
        {Query::NamespaceId, malformedReply, true},
        {Query::NamedNamespace, system("too many open files", EMFILE), true},
        {Query::NamedNamespace, system("too many open files in system", ENFILE), true},
        {Query::NamedNamespace, system("cannot allocate memory", ENOMEM), true},
        {Query::NamedNamespace, system("no buffer space available", ENOBUFS), true},
        {Query::NamedNamespace, system("no such file or directory", ENOENT), false},
        {Query::NamedNamespace, system("permission denied", EACCES), false},
        {Query::NamedNamespace, system("operation not permitted", EPERM), false},
        {Query::NamedNamespace, system("too many levels of symbolic links", ELOOP), false},
        {Query::NamedNamespace, system("not a directory", ENOTDIR), false},
        {Query::NamedNamespace, system("no such device or address", ENXIO), false},
        {Query::NamedNamespace, notNamespace, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(leavesReportIncomplete(c.query, c.failure), c.incomplete)
            << static_cast<int>(c.query) << " " << c.failure.text;
}

} // namespace
