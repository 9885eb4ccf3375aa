#!/usr/bin/env bash
# Builds the Debian package from a release tree, checks its file list and control fields,
# installs it on this machine, runs the installed tool from PATH in a fresh network
# namespace, finds its manual page, removes the package and checks that nothing is left.
# Needs root (it installs and removes a package); installs its own tools with apt-get.
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD=build/package
failures=0
fail() { echo "check-package: FAIL: $*" >&2; failures=$((failures + 1)); }
die() { echo "check-package: FAIL: $*" >&2; exit 1; }
step() { echo "check-package: $*"; }

[[ $(id -u) -eq 0 ]] || die "must run as root: it installs and removes the package"

# dpkg-shlibdeps (dpkg-dev) computes Depends; man-db and groff-base render the page.
need=()
command -v dpkg-shlibdeps >/dev/null || need+=(dpkg-dev)
command -v man >/dev/null || need+=(man-db)
command -v groff >/dev/null || need+=(groff-base)
command -v unshare >/dev/null || need+=(util-linux)
command -v ip >/dev/null || need+=(iproute2)
if ((${#need[@]})); then
    step "installing ${need[*]}"
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${need[@]}"
fi

# A package already installed, or a stray binary, would hide what this one installs.
if dpkg-query -W -f='${Status}' netinv 2>/dev/null | grep -q 'install ok installed'; then
    step "removing a netinv package left from an earlier run"
    apt-get purge -y -qq netinv
fi
for path in /usr/bin/netinv /usr/share/man/man1/netinv.1.gz; do
    [[ ! -e $path ]] || die "$path exists before the install; it does not belong to the package"
done

step "building the release tree in $BUILD"
mkdir -p "$BUILD"
{ cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF &&
    cmake --build "$BUILD" -j "$(nproc)"; } >"$BUILD/build.log" 2>&1 ||
    { cat "$BUILD/build.log" >&2; die "the release build failed"; }
rm -f "$BUILD"/netinv_*.deb
(cd "$BUILD" && cpack -G DEB) >"$BUILD/cpack.log" 2>&1 || { cat "$BUILD/cpack.log" >&2; die "cpack -G DEB failed"; }

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$BUILD/CMakeCache.txt")
arch=$(dpkg --print-architecture)
deb="$BUILD/netinv_${version}_${arch}.deb"
[[ -n $version && -f $deb ]] || die "no package $deb (found: $(ls "$BUILD"/*.deb 2>/dev/null))"
step "checking $deb"

# The file list, exactly: the tool, its page, and the directories that hold them.
expected_files="./usr/
./usr/bin/
./usr/bin/netinv
./usr/share/
./usr/share/man/
./usr/share/man/man1/
./usr/share/man/man1/netinv.1.gz"
listing=$(dpkg-deb -c "$deb")
files=$(awk '{print $6}' <<<"$listing" | sort)
[[ $files == "$expected_files" ]] || fail "file list differs:"$'\n'"$(diff <(echo "$expected_files") <(echo "$files"))"
grep -Eq '^-rwxr-xr-x root/root .* \./usr/bin/netinv$' <<<"$listing" || fail "usr/bin/netinv is not an executable owned by root"
grep -Eq '^-rw-r--r-- root/root .* \./usr/share/man/man1/netinv.1.gz$' <<<"$listing" || fail "the manual page is not a plain file 0644 owned by root"

# The page inside the package is gzip data and renders without a warning.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
dpkg-deb -x "$deb" "$scratch/root"
gzip -t "$scratch/root/usr/share/man/man1/netinv.1.gz" || fail "netinv.1.gz is not valid gzip data"
warnings=$(zcat "$scratch/root/usr/share/man/man1/netinv.1.gz" | groff -ww -z -man 2>&1) || true
[[ -z $warnings ]] || fail "groff warns about the packaged page: $warnings"
file_type=$(od -An -c -N4 "$scratch/root/usr/bin/netinv" | tr -d ' ')
[[ $file_type == '177ELF' ]] || fail "usr/bin/netinv is not an ELF binary"

# The control fields.
field() { dpkg-deb -f "$deb" "$1"; }
check_field() {
    local name=$1 want=$2 got
    got=$(field "$name")
    [[ $got == "$want" ]] || fail "$name is '$got', expected '$want'"
}
dpkg-deb -I "$deb" >"$scratch/info" || fail "dpkg-deb -I cannot read the package"
check_field Package netinv
check_field Version "$version"
check_field Architecture "$arch"
check_field Section net
check_field Priority optional
[[ $(field Maintainer) =~ ^[^\<]+\ \<[^@\>]+@[^\>]+\>$ ]] || fail "Maintainer '$(field Maintainer)' is not 'Name <address>'"
[[ -n $(field Description | head -1) && $(field Description | wc -l) -ge 2 ]] ||
    fail "Description needs a summary line and a long text"
depends=$(field Depends)
grep -Eq '(^|, )libc6 \(>= [0-9.]+\)' <<<"$depends" || fail "Depends '$depends' lacks a versioned libc6"
# Only the C and C++ runtimes may be needed, and the list comes from the binary.
others=$(tr ',' '\n' <<<"$depends" | sed 's/^ *//; s/ .*//' | grep -Ev '^(libc6|libstdc\+\+6|libgcc-s1)$' || true)
[[ -z $others ]] || fail "Depends names more than the C and C++ runtimes: $others"
grep -q '^ Installed-Size: [0-9]' "$scratch/info" || fail "dpkg-deb -I shows no Installed-Size"
((failures == 0)) || die "$failures check(s) of the package failed"

step "installing the package"
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$PWD/$deb" >/dev/null
dpkg-query -W -f='${Status} ${Version}\n' netinv | grep -qx "install ok installed $version" ||
    fail "dpkg does not list netinv $version as installed"
[[ $(command -v netinv) == /usr/bin/netinv ]] || fail "netinv on PATH is '$(command -v netinv)', not /usr/bin/netinv"

# In a fresh network namespace the report depends on nothing of this host: one loopback
# device, DOWN and without addresses until it is brought up, and no route in the main table.
run_report() {
    out=$(env -u CLICOLOR_FORCE NO_COLOR=1 unshare -n sh -c "$1" 2>"$scratch/stderr"; echo "status $?")
    err=$(cat "$scratch/stderr")
}
expect_report() {
    local what=$1 want=$2
    [[ $out == "$want"$'\n'"status 0" ]] ||
        fail "$what: the report differs:"$'\n'"$(diff <(printf '%s\n' "$want" 'status 0') <(printf '%s\n' "$out"))"
    [[ -z $err ]] || fail "$what: unexpected standard error: $err"
}
run_report 'netinv'
expect_report "fresh namespace" "lo   65536 DOWN

Routes in main namespace:
"
run_report 'ip link set lo up && netinv ignored arguments'
expect_report "loopback up" "lo   65536 UP
   127.0.0.1/8

Routes in main namespace:
"

page=$(man -w netinv 2>&1) || true
[[ $page == /usr/share/man/man1/netinv.1.gz ]] || fail "man -w netinv gives '$page'"
rendered=$(MANWIDTH=80 man -P cat netinv 2>"$scratch/stderr") || fail "man netinv fails"
[[ -z $(cat "$scratch/stderr") ]] || fail "man netinv warns: $(cat "$scratch/stderr")"
for heading in NAME SYNOPSIS DESCRIPTION PRIVILEGES ENVIRONMENT FILES 'EXIT STATUS'; do
    grep -qx "$heading" <<<"$rendered" || fail "man netinv has no $heading section"
done

step "removing the package"
apt-get remove -y -qq netinv >/dev/null
dpkg-query -W -f='${Status}\n' netinv 2>/dev/null | grep -q 'install ok installed' && fail "netinv is still installed"
for path in /usr/bin/netinv /usr/share/man/man1/netinv.1.gz /usr/share/doc/netinv; do
    [[ ! -e $path ]] || fail "$path is left behind"
done
hash -r
! command -v netinv >/dev/null || fail "netinv is still on PATH: $(command -v netinv)"
apt-get purge -y -qq netinv >/dev/null 2>&1 || true
[[ -z $(dpkg-query -W netinv 2>/dev/null) ]] || fail "dpkg still knows netinv after purge"

((failures == 0)) || die "$failures check(s) failed"
step "ok: $deb builds, installs, runs, shows its manual page and removes cleanly"
