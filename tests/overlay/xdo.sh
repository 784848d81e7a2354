#!/bin/sh
# Runs xdotool for a Windows test program and reports its exit code through a
# file: Linux programs started from Wine give the caller no process handle to wait on.
#   xdo.sh <marker file> <xdotool arguments...>
marker=$1
shift
xdotool "$@" >/dev/null 2>&1
code=$?
echo "$code" >"$marker.tmp" && mv "$marker.tmp" "$marker"
