#!/bin/sh
# Runs one test program under wine: wine_rerun.sh wine-command... program [argument...]
#
# On a heavily loaded machine, running in parallel, wine itself now and then
# dies by a signal as a test process starts or ends (even after the test has
# passed). A fault in the program never shows that way: wine turns it into a
# Windows exception, and the process ends with an exit status. So a run that
# ended by a signal says nothing about the test: it is run once more, and
# the second run's result stands.
"$@"
status=$?
if [ "$status" -gt 128 ]; then
  echo "wine_rerun.sh: wine ended by signal $((status - 128)); running the test once more" >&2
  "$@"
  status=$?
fi
exit "$status"
