#!/usr/bin/env bash
# Builds the page (the web preset) and runs its browser tests against the native program of the
# default build (built first when missing): playwright-core from web/package-lock.json drives
# Debian's chromium headless. Prints node's test summary ("# pass N", "# fail N").
set -euo pipefail
cd "$(dirname "$0")/.."

export NODE_PATH=/usr/share/nodejs
cmake --preset web >/dev/null
cmake --build --preset web
if [ ! -x build/default/pictone ]; then
    cmake --preset default >/dev/null
    cmake --build --preset default --target pictone
fi
(cd web && npm ci --no-audit --no-fund --loglevel=error)
cd web
node --test --test-timeout=600000 tests/*.test.js
