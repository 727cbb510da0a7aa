#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks what a build installs against a checked-in list of files: a DESTDIR
# install under /usr, and with --package the .deb and the .tar.gz that cpack
# makes (the .deb's dependencies found by dpkg-shlibdeps included). The
# installed man page, desktop entry and AppStream metainfo must pass their
# validators without a warning, and the .deb lintian without an error or a
# warning.
#
#   check_install.sh BUILD_DIR EXPECTED_FILES [--package]
set -euo pipefail

build=$(realpath "${1:?usage: check_install.sh BUILD_DIR EXPECTED_FILES [--package]}")
expected=$(realpath "${2:?usage: check_install.sh BUILD_DIR EXPECTED_FILES [--package]}")
package=${3:-}

work=$(mktemp -d "${TMPDIR:-/tmp}/egabrot-install.XXXXXX")
trap 'rm -rf "$work"' EXIT

fail() {
    echo "FAIL ($build): $*" >&2
    exit 1
}

# The files of a tree, as absolute paths below its root, sorted.
tree_files() { (cd "$1" && find . \( -type f -o -type l \) | sed 's#^\.##' | LC_ALL=C sort); }

same_files() {
    local what=$1 actual=$2
    if ! diff -u <(LC_ALL=C sort "$expected") "$actual" >"$work/diff"; then
        cat "$work/diff" >&2
        fail "$what installs other files than ${expected#"$PWD"/}"
    fi
}

DESTDIR="$work/root" cmake --install "$build" --prefix /usr >/dev/null
tree_files "$work/root" >"$work/installed"
same_files "DESTDIR install" "$work/installed"

root=$work/root/usr/share
# As man reads it: unpacked, its UTF-8 turned into groff's escapes.
zcat "$root/man/man1/egabrot.1.gz" >"$work/egabrot.1"
# The page has a table: tbl first, as its first line asks of man.
preconv "$work/egabrot.1" | groff -t -man -ww -z 2>"$work/man.txt"
[ -s "$work/man.txt" ] && { cat "$work/man.txt" >&2; fail "the man page has warnings"; }
# apropos shows the NAME line as mandb reads it, in a UTF-8 locale (in the
# C locale lexgrog drops the "×"): C.UTF-8 is in every Debian's libc, so the
# check does not hang on the caller's locale.
name_line() { LC_ALL=C.UTF-8 lexgrog "$work/egabrot.1"; }
name_line | grep -q '640×350, 16-colour' ||
    fail "mandb reads the man page's NAME line as: $(name_line)"
for entry in "$root"/applications/*.desktop; do
    [ -e "$entry" ] || continue
    out=$(desktop-file-validate "$entry" 2>&1) || true
    [ -n "$out" ] && { echo "$out" >&2; fail "desktop-file-validate: $(basename "$entry")"; }
done
for meta in "$root"/metainfo/*.xml; do
    [ -e "$meta" ] || continue
    appstreamcli validate --no-net --pedantic "$meta" >"$work/meta.txt" 2>&1 ||
        { cat "$work/meta.txt" >&2; fail "appstreamcli validate: $(basename "$meta")"; }
done

if [ "$package" = --package ]; then
    (cd "$work" && cpack --config "$build/CPackConfig.cmake" -B "$work/pkg" >"$work/cpack.txt" 2>&1) ||
        { cat "$work/cpack.txt" >&2; fail "cpack failed"; }
    deb=$(echo "$work"/pkg/*.deb)
    tgz=$(echo "$work"/pkg/*.tar.gz)
    [ -f "$deb" ] && [ -f "$tgz" ] || fail "cpack made no .deb and .tar.gz"

    dpkg-deb -c "$deb" | awk '{print $6}' | grep -v '/$' | sed 's#^\.##' | LC_ALL=C sort \
        >"$work/deb"
    same_files ".deb" "$work/deb"
    # Debian's own checks of a package: no error and no warning (infos and
    # pedantic notes are shown, not failed on).
    lintian -I -E --pedantic "$deb" >"$work/lintian.txt" 2>&1 || true
    cat "$work/lintian.txt"
    grep -qE '^(E|W): ' "$work/lintian.txt" && fail "lintian finds errors or warnings in the .deb"
    depends=$(dpkg-deb -f "$deb" Depends)
    for lib in libc6 libsdl2 zlib1g; do
        grep -q "$lib" <<<"$depends" || fail ".deb depends on '$depends', not on $lib"
    done

    # The archive holds one folder, egabrot-VERSION-SYSTEM, standing for /usr.
    tar -tzf "$tgz" | grep -v '/$' | sed 's#^[^/]*#/usr#' | LC_ALL=C sort >"$work/tgz"
    same_files ".tar.gz" "$work/tgz"
fi
echo "install check passed: $(wc -l <"$expected") files${package:+, .deb and .tar.gz}"
