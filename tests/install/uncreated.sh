#!/usr/bin/env bash
# Reads the host's console output on stdin; succeeds when a box did not
# create. [snake~] (multichannel signals) exists from 0.54 on: on 0.53 the
# boxes of a help patch's [pd multichannel] do not create, and that is no
# fault (0.53 prints the box as "verbose(0): <text>" before "... couldn't create").
awk '/couldn.t create/ && prev !~ /^(verbose\([0-9]\): )?snake~ / { bad = 1 } { prev = $0 } END { exit !bad }'
