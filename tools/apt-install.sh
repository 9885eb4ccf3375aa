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

round() {
    "${apt[@]}" update -qq &&
        "${apt[@]}" install -y -qq --no-install-recommends "$@" >/dev/null
}

echo "apt-install: $*"
if ! round "$@"; then
    echo "apt-install: failed once; trying again in 10 s" >&2
    sleep 10
    round "$@"
fi
