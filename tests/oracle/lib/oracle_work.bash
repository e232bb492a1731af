# Sourced first by the oracle checks, with the script's arguments: BUILD (the build
# folder, the first argument), SCORVANE, PY (Debian's python3, which has openpyxl), a
# fresh working folder WORK removed on exit (kept with KEEP=1), and the named checks.
# Usage: . "$(dirname "${BASH_SOURCE[0]}")/lib/oracle_work.bash" "$@"
BUILD=$(cd "${1:?usage: $(basename "$0") BUILD_DIR}" && pwd)
SCORVANE="$BUILD/scorvane"
PY=/usr/bin/python3
WORK=$(mktemp -d "/tmp/scorvane-$(basename "$0" .sh)-XXXXXX")
trap '[ -n "${KEEP:-}" ] || rm -rf "$WORK"' EXIT
. "$(dirname "${BASH_SOURCE[0]}")/steps.bash"
