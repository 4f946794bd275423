#!/bin/sh
# The family's material installer as the tests see it: it writes each argument it was given on a line of
# its own and ends. It never installs or opens anything that the arguments name.
record="${QV_INSTALLER_RECORD:-$(dirname "$0")/received-arguments.txt}"
for argument in "$@"; do printf '%s\n' "$argument"; done > "$record"
