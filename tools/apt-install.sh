#!/usr/bin/env bash
# Installs Debian packages: one `apt-get update`, then `apt-get install`. Both wait for the
# package lock when another apt or dpkg holds it, and a failed round (a mirror that was
# being updated, say) is tried once more.
#
#   tools/apt-install.sh PACKAGE...
set -euo pipefail
(($#)) || exit 0
sudo=()
[[ $(id -u) -eq 0 ]] || sudo=(sudo)
apt=("${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600)

# apt-get install waits for dpkg's lock by itself (DPkg::Lock::Timeout); apt-get update of
# this apt gives up at once on the lock of the package lists, so it is asked again while
# that lock is held, for up to ten minutes.
update() {
    local tries=0 err
    until err=$("${apt[@]}" update -qq 2>&1 >/dev/null); do
        if grep -q 'Could not get lock' <<<"$err" && ((tries++ < 120)); then
            sleep 5
            continue
        fi
        echo "$err" >&2
        return 1
    done
}

round() {
    update && "${apt[@]}" install -y -qq --no-install-recommends "$@" >/dev/null
}

echo "apt-install: $*"
if ! round "$@"; then
    echo "apt-install: failed once; trying again in 10 s" >&2
    sleep 10
    round "$@"
fi
