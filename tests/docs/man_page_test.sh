#!/usr/bin/env bash
# A manual page renders without a single warning of groff or man, and man-db
# finds its NAME line (what `whatis` and `apropos` show).
set -u
page=$1
status=0
warnings=$(groff -man -ww -z "$page" 2>&1)
if [[ -n $warnings ]]; then
  printf '%s: groff warns:\n%s\n' "$page" "$warnings"
  status=1
fi
warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
if [[ -n $warnings ]]; then
  printf '%s: man warns:\n%s\n' "$page" "$warnings"
  status=1
fi
name=$(basename "$page" .1)
if ! lexgrog "$page" | grep -q "\"$name - "; then
  printf '%s: no NAME line for %s that man-db reads\n' "$page" "$name"
  status=1
fi
exit $status
