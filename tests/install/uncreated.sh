#!/usr/bin/env bash
# Reads the host's console output on stdin; succeeds when a box did not
# create. Usage: uncreated.sh [PATCH]
# A help patch's multichannel example (PATCH named *-multichannel.pd) needs
# [snake~], which exists from 0.54 on: on 0.53 its [snake~] boxes do not
# create, and that is no fault there (0.53 prints the box as
# "verbose(0): <text>" before "... couldn't create"). Anywhere else every box
# must create.
case "${1:-}" in
  *-multichannel.pd) allowed='^(verbose\([0-9]\): )?snake~ ' ;;
  *) allowed='^$.' ;;  # matches no line
esac
awk -v allowed="$allowed" '/couldn.t create/ && prev !~ allowed { bad = 1 } { prev = $0 } END { exit !bad }'
