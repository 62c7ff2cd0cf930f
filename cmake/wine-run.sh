#!/bin/sh
# SPDX-License-Identifier: MIT
# Runs one Windows program under Wine, for CTest, with nothing of Wine's own on
# standard error: the tests read the program's standard error too.
# Usage: cmake/wine-run.sh PROGRAM.exe [ARGUMENT...]
set -eu
if [ $# -eq 0 ]; then
    echo "usage: wine-run.sh PROGRAM.exe [ARGUMENT...]" >&2
    exit 2
fi
export WINEDEBUG=-all

# Without a WINEPREFIX the prefix is one in the build tree the program belongs
# to, never ~/.wine: making that one, or starting or stopping its server, would
# reach into the developer's own Wine. It goes when the build tree does.
if [ -z "${WINEPREFIX:-}" ]; then
    tree=$(cd "$(dirname "$1")" && pwd)
    while [ ! -f "$tree/CMakeCache.txt" ]; do
        if [ "$tree" = / ]; then
            echo "wine-run.sh: $1 is in no build tree; set WINEPREFIX to the Wine prefix to use" >&2
            exit 1
        fi
        tree=$(dirname "$tree")
    done
    export WINEPREFIX="$tree/wine-prefix"
fi

# Making a new Wine prefix takes seconds and says so on standard error, so it
# is done apart, before the first program runs.
if [ ! -d "$WINEPREFIX" ]; then
    wine wineboot --init </dev/null >/dev/null 2>&1
fi

# One Wine server for the whole test run instead of one for each program; it
# stops a minute after the last one, and refuses to start when one is running.
# Wine's own services start with a new server and would keep the first
# program's standard output open, so that CTest waits on it to its time-out:
# they are started here, attached to nothing.
if wineserver -p60 </dev/null >/dev/null 2>&1; then
    wine wineboot </dev/null >/dev/null 2>&1
fi

exec wine "$@"
