# Sourced by the bash oracle scripts: named checks that count their failures, so a
# script runs every check and reports them all before it fails.
# step NAME COMMAND...: runs COMMAND, "ok   NAME" or "FAIL NAME".
failures=0
pass() { echo "ok   $1"; }
fail() { echo "FAIL $1"; failures=$((failures + 1)); }
step() { if "${@:2}"; then pass "$1"; else fail "$1"; fi; }
# expect NAME EXPECTED ACTUAL: passes when the two texts are the same.
expect() { if [ "$2" == "$3" ]; then pass "$1"; else fail "$1 (expected '$2', got '$3')"; fi; }
