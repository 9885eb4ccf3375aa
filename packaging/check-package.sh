#!/usr/bin/env bash
# Builds the Debian package twice from one commit and checks that the two are byte-identical;
# checks its file list, control fields, changelog and the hardening of the built and the
# packaged binary, and has lintian check it; then, inside a private mount namespace whose
# /usr, /etc and /var are overlays over the host's, installs it, runs the installed tool
# from PATH in a fresh network namespace, finds its manual page, removes it and checks that
# nothing is left. The overlays' writes land on a scratch tmpfs that vanishes with the
# namespace: the host's packages, /usr and /etc are the same afterwards (checked too), and
# the check passes with /usr mounted read-only.
# Needs root (mount namespaces and overlays); installs nothing (tools/prerequisites.sh names
# what is missing).
set -euo pipefail
self=$(realpath "$0")
cd "$(dirname "$self")/.."

BUILD=build/package
failures=0
fail() { echo "check-package: FAIL: $*" >&2; failures=$((failures + 1)); }
die() { echo "check-package: FAIL: $*" >&2; exit 1; }
step() { echo "check-package: $*"; }

# --- inside the private mount namespace ---------------------------------------------------

# The host's /usr, /etc and /var seen through overlays whose upper layers are on a tmpfs of
# this namespace only.
overlay_host() {
    local layers=$1 dir
    mkdir "$layers"
    mount -t tmpfs -o mode=0700 netinv-check "$layers"
    for dir in usr etc var; do
        mkdir "$layers/$dir" "$layers/$dir.work"
        mount -t overlay overlay \
            -o "lowerdir=/$dir,upperdir=$layers/$dir,workdir=$layers/$dir.work" "/$dir"
    done
}

inside() {
    local deb=$1 version=$2 scratch=$3
    overlay_host "$scratch/layers"

    # A netinv the host has installed would hide what this one installs; it goes, but only
    # from the overlay.
    if dpkg-query -W -f='${Status}' netinv 2>/dev/null | grep -q 'install ok installed'; then
        step "removing the host's netinv package (inside the overlay only)"
        apt-get purge -y -qq netinv >/dev/null
    fi
    for path in /usr/bin/netinv /usr/share/man/man1/netinv.1.gz /usr/share/doc/netinv; do
        [[ ! -e $path ]] || die "$path exists before the install; it does not belong to the package"
    done

    step "installing the package (inside the overlay)"
    DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -qq \
        --no-install-recommends "$deb" >/dev/null
    dpkg-query -W -f='${Status} ${Version}\n' netinv | grep -qx "install ok installed $version" ||
        fail "dpkg does not list netinv $version as installed"
    [[ $(command -v netinv) == /usr/bin/netinv ]] || fail "netinv on PATH is '$(command -v netinv)', not /usr/bin/netinv"
    [[ -f /usr/share/doc/netinv/copyright ]] || fail "/usr/share/doc/netinv/copyright is not installed"
    [[ -f /usr/share/doc/netinv/changelog.gz ]] || fail "/usr/share/doc/netinv/changelog.gz is not installed"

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
    headings=$(grep -E '^[A-Z][A-Z ]+$' <<<"$rendered" | paste -sd '|')
    order='NAME|SYNOPSIS|DESCRIPTION|EXIT STATUS|ENVIRONMENT|FILES|NOTES|EXAMPLES|SEE ALSO'
    [[ $headings == "$order" ]] || fail "man netinv has the sections [$headings], not [$order]"

    step "removing the package (inside the overlay)"
    apt-get -o DPkg::Lock::Timeout=600 remove -y -qq netinv >/dev/null
    dpkg-query -W -f='${Status}\n' netinv 2>/dev/null | grep -q 'install ok installed' && fail "netinv is still installed"
    for path in /usr/bin/netinv /usr/share/man/man1/netinv.1.gz /usr/share/doc/netinv; do
        [[ ! -e $path ]] || fail "$path is left behind"
    done
    hash -r
    ! command -v netinv >/dev/null || fail "netinv is still on PATH: $(command -v netinv)"
    apt-get -o DPkg::Lock::Timeout=600 purge -y -qq netinv >/dev/null 2>&1 || true
    [[ -z $(dpkg-query -W netinv 2>/dev/null) ]] || fail "dpkg still knows netinv after purge"
    ((failures == 0)) || die "$failures check(s) of the install failed"
}

if [[ ${1:-} == --inside ]]; then
    shift
    inside "$@"
    exit
fi

# --- on the host ----------------------------------------------------------------------------

[[ $(id -u) -eq 0 ]] || die "must run as root: it mounts overlays in a private mount namespace"
bash tools/prerequisites.sh need package || exit 1

scratch=$(mktemp -d "${TMPDIR:-/tmp}/netinv-package.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

# What the host has of netinv, and where the install would write: compared at the end.
host_state() {
    dpkg-query -W -f='${Package} ${Version} ${Status}\n' netinv 2>&1 || true
    ls -ld --time-style=full-iso /usr/bin/netinv /usr/share/man/man1/netinv.1.gz \
        /usr/share/doc/netinv /var/lib/dpkg/info/netinv.list 2>&1 || true
}
host_state >"$scratch/host-before"

# The time stamps in the package are the last commit's, whenever it is built.
if [[ -z ${SOURCE_DATE_EPOCH:-} ]]; then
    SOURCE_DATE_EPOCH=$(git log -1 --format=%ct) || die "no git history to date the package by"
    export SOURCE_DATE_EPOCH
fi

# A release tree and its package. cpack gives the archive members the mode of the files it
# writes, so it runs with the usual umask.
package() {
    local source=$1 build=$2
    mkdir -p "$build"
    rm -rf "$build/_CPack_Packages" "$build"/netinv_*.deb
    { cmake -S "$source" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF &&
        cmake --build "$build" -j "$(nproc)"; } >"$build/build.log" 2>&1 ||
        { cat "$build/build.log" >&2; die "the release build in $build failed"; }
    (cd "$build" && umask 022 && cpack -G DEB) >"$build/cpack.log" 2>&1 ||
        { cat "$build/cpack.log" >&2; die "cpack -G DEB in $build failed"; }
}

step "building the release tree and the package in $BUILD"
package . "$BUILD"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$BUILD/CMakeCache.txt")
arch=$(dpkg --print-architecture)
deb="$PWD/$BUILD/netinv_${version}_${arch}.deb"
[[ -n $version && -f $deb ]] || die "no package $deb (found: $(ls "$BUILD"/*.deb 2>/dev/null))"

# The same sources at another path, built in another directory a little later: the package
# must not change by a byte.
step "building it again from a copy of the tree in $scratch/source"
mkdir "$scratch/source"
git ls-files -z --cached --others --exclude-standard | tar --null -T - -c | tar -x -C "$scratch/source"
sleep 1
package "$scratch/source" "$scratch/build"
again="$scratch/build/$(basename "$deb")"
[[ -f $again ]] || die "the second build made no $(basename "$deb")"
first_sum=$(sha256sum <"$deb" | cut -d' ' -f1)
second_sum=$(sha256sum <"$again" | cut -d' ' -f1)
if [[ $first_sum == "$second_sum" ]]; then
    step "both builds give sha256 $first_sum"
else
    fail "two builds of one commit differ: $first_sum and $second_sum ($(cmp "$deb" "$again" | head -n 1))"
fi
step "checking $deb"

# The file list, exactly: the tool, its page, the copyright, and the directories that hold them.
expected_files="./usr/
./usr/bin/
./usr/bin/netinv
./usr/share/
./usr/share/doc/
./usr/share/doc/netinv/
./usr/share/doc/netinv/changelog.gz
./usr/share/doc/netinv/copyright
./usr/share/man/
./usr/share/man/man1/
./usr/share/man/man1/netinv.1.gz"
listing=$(dpkg-deb -c "$deb")
files=$(awk '{print $6}' <<<"$listing" | sort)
[[ $files == "$expected_files" ]] || fail "file list differs:"$'\n'"$(diff <(echo "$expected_files") <(echo "$files"))"
grep -Eq '^-rwxr-xr-x root/root .* \./usr/bin/netinv$' <<<"$listing" || fail "usr/bin/netinv is not an executable owned by root"
for file in man/man1/netinv.1.gz doc/netinv/copyright doc/netinv/changelog.gz; do
    grep -Eq "^-rw-r--r-- root/root .* \./usr/share/$file\$" <<<"$listing" ||
        fail "usr/share/$file is not a plain file 0644 owned by root"
done
directories=$(grep -c '^d' <<<"$listing")
[[ $(grep -c '^drwxr-xr-x root/root ' <<<"$listing") == "$directories" ]] ||
    fail "not every directory is 0755 owned by root:"$'\n'"$(grep '^d' <<<"$listing")"
stamp=$(date -u -d "@$SOURCE_DATE_EPOCH" '+%Y-%m-%d %H:%M:%S')
stamps=$(TZ=UTC0 dpkg-deb --fsys-tarfile "$deb" | TZ=UTC0 tar -tv --full-time --utc | awk '{print $4, $5}' | sort -u)
[[ $stamps == "$stamp" ]] || fail "the members are not dated by the last commit ($stamp): $stamps"

# The page inside the package is gzip data and renders without a warning; the copyright is
# in Debian's machine-readable form and carries the licence of LICENSE.
dpkg-deb -x "$deb" "$scratch/root"
gzip -t "$scratch/root/usr/share/man/man1/netinv.1.gz" || fail "netinv.1.gz is not valid gzip data"
warnings=$(zcat "$scratch/root/usr/share/man/man1/netinv.1.gz" | groff -ww -z -man 2>&1) || true
[[ -z $warnings ]] || fail "groff warns about the packaged page: $warnings"
# The page the build made, not its source: dated by the commit, with the package's version.
title=$(zcat "$scratch/root/usr/share/man/man1/netinv.1.gz" | grep -m 1 '^\.TH ')
[[ $title == ".TH NETINV 1 ${stamp% *} \"netinv $version\" \"User Commands\"" ]] ||
    fail "the packaged page's title line is [$title], not dated ${stamp% *} for netinv $version"
file_type=$(od -An -c -N4 "$scratch/root/usr/bin/netinv" | tr -d ' ')
[[ $file_type == '177ELF' ]] || fail "usr/bin/netinv is not an ELF binary"
copyright=$scratch/root/usr/share/doc/netinv/copyright
head -n 1 "$copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    fail "the copyright file does not name the machine-readable format"
grep -qx 'Copyright: 2026 netinv developers' "$copyright" || fail "the copyright file names no holder"
# The licence text, less the title and copyright lines, is the copyright file's, less the
# paragraph markers and the indent.
diff <(sed -n '/^Permission/,$p' LICENSE | grep -v '^$') \
    <(sed -n '/^ Permission/,$p' "$copyright" | sed 's/^ //' | grep -vx '\.') >/dev/null ||
    fail "the licence in the copyright file is not the one in LICENSE"

# The changelog is the tree's, in Debian's format, its newest entry for this version, and
# gzipped without a name or time stamp (flags and MTIME of the gzip header all zero).
changelog=$scratch/root/usr/share/doc/netinv/changelog.gz
gzip -t "$changelog" || fail "changelog.gz is not valid gzip data"
cmp -s <(zcat "$changelog") packaging/changelog || fail "changelog.gz is not packaging/changelog"
[[ $(od -An -tx1 -j3 -N5 "$changelog" | tr -d ' ') == 0000000000 ]] ||
    fail "changelog.gz carries a name or a time stamp: $(od -An -tx1 -N10 "$changelog")"
newest=$(dpkg-parsechangelog -l packaging/changelog -S Version) ||
    fail "dpkg-parsechangelog cannot read packaging/changelog"
[[ $newest == "$version" ]] || fail "the newest changelog entry is for $newest, the package is $version"

# Hardened as Debian builds its packages, both as built and as packaged: PIE, stack
# protection, fortified calls, read-only relocations and immediate binding. Control-flow
# marks are not asked for: the C library's start files that every program links have none,
# so the linker leaves the binary unmarked.
for binary in "$BUILD/netinv" "$scratch/root/usr/bin/netinv"; do
    hardening=$(hardening-check --nocfprotection "$binary" 2>&1) ||
        fail "hardening-check finds $binary lacking:"$'\n'"$hardening"
done
sections=$(readelf -SW "$scratch/root/usr/bin/netinv" | grep -Eo '\.(comment|note)( |$)' || true)
[[ -z $sections ]] || fail "usr/bin/netinv keeps the sections $(xargs <<<"$sections")"

# Debian's own checker: no error, no warning, and none of the tags of the hardening or of
# unstripped sections even as information.
lintian_out=$(lintian --pedantic --display-info --fail-on error,warning "$deb" 2>&1) ||
    fail "lintian fails the package:"$'\n'"$lintian_out"
lintian_out=$(grep -v '^running with root privileges is not recommended!$' <<<"$lintian_out" || true)
if grep -Eq '^[EW]: |hardening-|binary-has-unneeded-section' <<<"$lintian_out"; then
    fail "lintian reports:"$'\n'"$lintian_out"
fi
[[ -z $lintian_out ]] || step "lintian notes (neither errors nor warnings):"$'\n'"$lintian_out"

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

unshare --mount --propagation private bash "$self" --inside "$deb" "$version" "$scratch" ||
    fail "the install, run and removal failed"

host_state >"$scratch/host-after"
diff "$scratch/host-before" "$scratch/host-after" >"$scratch/host-diff" ||
    fail "the host's netinv files or package state changed:"$'\n'"$(cat "$scratch/host-diff")"

((failures == 0)) || die "$failures check(s) failed"
step "ok: $(basename "$deb") is reproducible, installs, runs, shows its manual page and removes cleanly, and the host is as it was"
