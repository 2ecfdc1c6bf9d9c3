#!/bin/sh
# as_user.sh COMMAND...: runs COMMAND as the unprivileged user nobody when run as root (as CI
# does), else as is. Exits 77 (the test's skip) when nobody cannot reach the command or setpriv
# is missing. A gtest skip inside counts as a failure here: the point is to really run it.
if [ "$(id -u)" -ne 0 ]; then
  exec "$@"
fi
command -v setpriv >/dev/null || { echo "no setpriv"; exit 77; }
as_nobody() { setpriv --reuid=65534 --regid=65534 --clear-groups "$@"; }
for f in "$@"; do
  case "$f" in
    /*) as_nobody test -r "$f" || { echo "nobody cannot read $f"; exit 77; } ;;
  esac
done
out=$(cd / && HOME=/nonexistent as_nobody "$@" 2>&1)
status=$?
printf '%s\n' "$out"
case "$out" in *"[  SKIPPED ]"*) echo "skipped, though run as nobody"; exit 1 ;; esac
exit $status
