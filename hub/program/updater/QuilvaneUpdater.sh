#!/bin/sh
# The family's updater as this build ships it: it records the parameter text it was given and ends.
# It never runs, opens or downloads anything that the text names.
record="${QV_UPDATER_RECORD:-$(dirname "$0")/received-parameters.txt}"
printf '%s' "$1" > "$record"
