#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks one kind of Lumeto's installed data, as the build tree holds it, with the tool made for
# it. Usage: validate-data.sh <check> <build dir> <source dir> [lumeto program]
#   desktop    the desktop entry, with desktop-file-validate
#   metainfo   the AppStream metadata, with appstreamcli validate --no-net
#   unit       the systemd user unit, with systemd-analyze --user verify (its ExecStart pointed
#              at the built program, which the installed unit finds in the bin folder)
#   manpage    the manual page, with man --warnings (no warning allowed)
#   icons      the icon theme's files: every PNG size, the scalable and the symbolic SVG
set -euo pipefail

check="$1"
build="$2"
source="$3"
data="$build/data"

case "$check" in
desktop)
    desktop-file-validate "$data/org.lumeto.Lumeto.desktop"
    ;;
metainfo)
    appstreamcli validate --no-net "$data/org.lumeto.Lumeto.metainfo.xml"
    ;;
unit)
    program="$4"
    scratch="$(mktemp -d)"
    trap 'rm -rf "$scratch"' EXIT
    mkdir -m 0700 "$scratch/runtime"
    sed "s#^ExecStart=[^ ]*#ExecStart=$program#" "$data/lumeto.service" >"$scratch/lumeto.service"
    # The user manager needs a runtime folder even to verify; the manual page is checked apart.
    output="$(XDG_RUNTIME_DIR="$scratch/runtime" systemd-analyze --user verify --man=no \
        "$scratch/lumeto.service" 2>&1)" || {
        echo "$output" >&2
        exit 1
    }
    if [ -n "$output" ]; then
        echo "$output" >&2
        exit 1
    fi
    ;;
manpage)
    warnings="$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$source/docs/lumeto.1" 2>&1 >/dev/null)"
    if [ -n "$warnings" ]; then
        echo "$warnings" >&2
        exit 1
    fi
    ;;
icons)
    theme="$data/icons/hicolor"
    scratch="$(mktemp -d)"
    trap 'rm -rf "$scratch"' EXIT
    for pixels in 16 24 32 48 64 128 256; do
        png="$theme/${pixels}x${pixels}/apps/org.lumeto.Lumeto.png"
        # A PNG's width and height are the big-endian words at bytes 16 and 20.
        size="$(od -An -tu1 -j16 -N8 "$png" | awk '{print $3*256+$4 "x" $7*256+$8}')"
        if [ "$size" != "${pixels}x${pixels}" ]; then
            echo "$png is $size, not ${pixels}x${pixels}" >&2
            exit 1
        fi
    done
    for svg in "$theme/scalable/apps/org.lumeto.Lumeto.svg" \
        "$theme/symbolic/apps/org.lumeto.Lumeto-symbolic.svg"; do
        # rsvg-convert renders it as the desktops' icon loaders do; a broken file fails here.
        rsvg-convert -w 48 -h 48 -o "$scratch/icon.png" "$svg"
    done
    ;;
*)
    echo "validate-data.sh: unknown check '$check'" >&2
    exit 2
    ;;
esac
