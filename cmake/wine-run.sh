#!/usr/bin/env bash
# Runs a Windows program under Wine for the build and its tests: in a prefix
# under the build folder (WINEPREFIX, set by the build; a default beside the
# program otherwise), with Wine's diagnostics off, and detached from any
# terminal so that nothing can wait for a key.
set -euo pipefail
program=$1
shift
export WINEPREFIX=${WINEPREFIX:-$(cd "$(dirname "$program")" && pwd)/wineprefix}
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="   # no Mono or Gecko installers
mkdir -p "$WINEPREFIX"
wine=$(command -v wine64 || command -v wine)
exec setsid -w "$wine" "$program" "$@" </dev/null
