# shellcheck shell=sh
# Sourced by the test scripts: the shell side of machine.cpp. Tools are found on PATH and in
# the system's bin and sbin directories; a missing one skips the entry (exit 77, ctest's
# SKIP_RETURN_CODE), or fails it under CI when the README lists it as a prerequisite.

skip() {
    echo "skipped: $1"
    exit 77
}

fail() {
    echo "$1" >&2
    exit 1
}

in_ci() {
    [ -n "${CI:-}" ]
}

# Prints the path of the tool, or nothing.
find_tool() {
    (
        PATH="${PATH:+$PATH:}/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin"
        command -v "$1" 2>/dev/null
    ) || true
}

# require_tool VARIABLE TOOL PACKAGE: sets VARIABLE to the tool's path, or stops the entry.
require_tool() {
    found=$(find_tool "$2")
    case "$found" in
    /*) eval "$1=\$found" ;;
    *)
        message="$2 is not on PATH or in the system directories: install the Debian package $3"
        in_ci && fail "$message"
        skip "$message"
        ;;
    esac
}
