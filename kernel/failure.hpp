#pragma once

#include "kernel/error_text.hpp"

#include <cstddef>
#include <expected>
#include <string>
#include <utility>

// What went wrong, as far as a caller has to tell cases apart: whether to ask again, and
// whether the kernel answered at all.
enum class FailureKind {
    Malformed,   // a reply that breaks the rules of the protocol
    System,      // a system call failed or timed out, or memory ran out: `errorNumber`
    KernelReply, // the kernel answered with an error code: `errorNumber`
    Interrupted, // a dump that a change of the table interrupted (NLM_F_DUMP_INTR)
    Truncated,   // a datagram longer than the room given to it: `datagramLength`
    WrongFile,   // a file that is not of the kind it was opened as (not a namespace file)
};

// A failed query carries the text that a caller may print; nothing reports by throwing.
struct Failure {
    std::string text;
    FailureKind kind = FailureKind::Malformed;
    int errorNumber = 0;
    std::size_t datagramLength = 0;
};

template <class T> using Result = std::expected<T, Failure>;

[[nodiscard]] inline std::unexpected<Failure> fail(std::string text,
                                                   FailureKind kind = FailureKind::Malformed) {
    return std::unexpected(Failure{std::move(text), kind});
}

// A reply or value that breaks the rules of the protocol. The kernel's own word for what it
// refuses as malformed is EINVAL, so the text is that error's.
[[nodiscard]] inline std::unexpected<Failure> malformed() {
    return fail("invalid argument");
}

// A dump that a change of the table interrupted, still so after the last attempt.
[[nodiscard]] inline std::unexpected<Failure> interruptedDump() {
    return fail("results may be incomplete or inconsistent", FailureKind::Interrupted);
}

// A system call that failed with `errorNumber`, or a resource that ran out.
[[nodiscard]] inline std::unexpected<Failure> systemFailure(int errorNumber) {
    return std::unexpected(Failure{systemErrorText(errorNumber), FailureKind::System, errorNumber});
}
