#!/bin/sh
# Runs a test program as the unprivileged user nobody, so that folder permissions apply when
# the suite itself runs as root (root ignores them). Exits 77, "skipped", when not root, when
# setpriv (util-linux) is missing, or when nobody cannot reach the program (a build folder
# under a home or work folder closed to other users): an ordinary user's run already checks
# permissions.
[ "$(id -u)" -eq 0 ] || exit 77
command -v setpriv >/dev/null 2>&1 || exit 77
as_nobody() { setpriv --reuid=65534 --regid=65534 --clear-groups "$@"; }
if ! as_nobody test -x "$1"; then
    echo "skipped: user nobody cannot run $1"
    exit 77
fi
# nobody's own temporary folders go to /tmp; its home is not writable.
export TMPDIR=/tmp HOME=/tmp XDG_RUNTIME_DIR=
exec setpriv --reuid=65534 --regid=65534 --clear-groups "$@"
