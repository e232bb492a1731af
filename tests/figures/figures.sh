#!/bin/bash
# The figures the tool must hold, reproduced:
#  - every file of the hostile collection is refused with a clear message or opened,
#    within a few seconds and under 1 GB; damage other programs repair ("repair-*") is
#    repaired and told, and two parts of one name are refused;
#  - kill -9 at random moments of `set` and `run` (report writing) leaves the workbook
#    opening with its old or its new content, no incomplete report under its final
#    name, no incomplete backup, and the next run removes the killed run's temporary
#    files;
#  - two commands on one workbook at once, repeated: no update lost, and a command that
#    could not get the workbook says so clearly.
# Usage: tests/figures/figures.sh BUILD_DIR
# SCORVANE_FIGURES_SEED picks the kill moments (default 1); SCORVANE_FIGURES_REPORTS=0
# leaves out the check of report files.
set -u
BUILD=$(cd "${1:?usage: figures.sh BUILD_DIR}" && pwd)
SRC=$(cd "$(dirname "$0")/../.." && pwd)
TOOL="$BUILD/scorvane"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
RANDOM=${SCORVANE_FIGURES_SEED:-1}
CHECK_REPORTS=${SCORVANE_FIGURES_REPORTS:-1}
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
# A random pause of up to $1 milliseconds.
pause() { sleep "$(printf '0.%03d' $((RANDOM % $1)))"; }

# --- hostile files --------------------------------------------------------------------
/usr/bin/python3 "$SRC/tests/figures/hostile_files.py" "$WORK/hostile" > /dev/null || fail "hostile files not made"
count=0
for f in "$WORK"/hostile/*.xlsx; do
  name=$(basename "$f")
  /usr/bin/time -f '%e %M' -o "$WORK/time" timeout 20 "$TOOL" calc "$f" A1 > /dev/null 2> "$WORK/err"
  rc=$?
  read -r secs kb < <(tail -1 "$WORK/time")
  count=$((count + 1))
  case $name:$rc in
    repair-*:0) grep -q '已按以下方式修复后打开' "$WORK/err" || fail "$name: opened without telling the repair" ;;
    repair-*) fail "$name: refused, though other programs repair it: $(head -c 300 "$WORK/err")" ;;
    *:0) ;;
    *:1) grep -q '无法打开文件' "$WORK/err" || fail "$name: refused without a clear message: $(head -c 300 "$WORK/err")" ;;
    *) fail "$name: exit status $rc" ;;
  esac
  [ "$(wc -c < "$WORK/err")" -lt 1200 ] || fail "$name: message of $(wc -c < "$WORK/err") bytes"
  awk -v s="$secs" 'BEGIN { exit !(s > 5) }' && fail "$name: took $secs s"
  [ "${kb:-0}" -lt 1048576 ] || fail "$name: used $kb KB"
done
echo "hostile files: $count checked"

# --- kill -9 at random moments -------------------------------------------------------
"$TOOL" demo "$WORK/school" --classes 30 --students 60 > /dev/null || fail "demo school not made"
BOOK=$(ls "$WORK"/school/*.xlsx)
REPORTS=$(ls -d "$WORK"/school/*/ | grep -v '/备份/$' | head -1)
# The workbook's content as the tool reads it: the settings and a class sheet.
snapshot() {  # book
  "$TOOL" calc "$1" "'设置'!A1:Q60" "'高一(1)班'!A1:Q70" 2> "$WORK/calc-err"
}
old=$(snapshot "$BOOK") || fail "workbook does not open before the kills"
kills=0
for i in $(seq 1 12); do
  # The content a completed set gives, from a copy.
  cp "$BOOK" "$WORK/copy.xlsx"
  "$TOOL" set "$WORK/copy.xlsx" "高一(1)班!B2=名$i" > /dev/null 2>&1
  new=$(snapshot "$WORK/copy.xlsx")
  [ "$new" != "$old" ] || fail "set (round $i) changed nothing even when left to finish"
  "$TOOL" set "$BOOK" "高一(1)班!B2=名$i" > /dev/null 2>&1 &
  pid=$!
  pause 90
  kill -9 "$pid" 2> /dev/null && kills=$((kills + 1))
  wait "$pid" 2> /dev/null
  got=$(snapshot "$BOOK") || {
    fail "set killed (round $i): workbook does not open: $(cat "$WORK/calc-err")"
    continue
  }
  if [ "$got" = "$new" ]; then
    old=$new
  elif [ "$got" != "$old" ]; then
    fail "set killed (round $i): the workbook holds neither its old nor its new content"
  fi

  "$TOOL" run "$BOOK" 分班成绩报表 > /dev/null 2>&1 &
  pid=$!
  pause 400
  kill -9 "$pid" 2> /dev/null && kills=$((kills + 1))
  wait "$pid" 2> /dev/null
  got=$(snapshot "$BOOK") || {
    fail "run killed (round $i): workbook does not open"
    continue
  }
  [ "$got" = "$old" ] || fail "run killed (round $i): the workbook's content changed"
  if [ "$CHECK_REPORTS" = 1 ]; then
    # The class grade reports, which the killed command was writing.
    /usr/bin/python3 "$SRC/tests/figures/check_reports.py" "$REPORTS" "）成绩表.xlsx" > "$WORK/reports" ||
      fail "run killed (round $i): incomplete reports: $(head -3 "$WORK/reports")"
  fi
done
# A run to the end removes what the killed ones left.
"$TOOL" run "$BOOK" 分班成绩报表 > /dev/null 2>&1 || fail "run after the kills failed"
left=$(find "$WORK/school" -name '.*.scorvane-*' -o -name 'tmp.*')
[ -z "$left" ] || fail "temporary files left after a complete run: $left"
# Every backup the killed saves left under a backup's name is a whole workbook.
for b in "$WORK"/school/备份/*.xlsx; do
  "$TOOL" calc "$b" "'设置'!A1" > /dev/null 2>&1 || fail "kill -9: an incomplete backup $(basename "$b")"
done
echo "kill -9: $kills processes killed"

# --- two commands on one workbook ----------------------------------------------------
# Released at one moment, so that each reads the workbook before another has saved.
released() {  # go-file, command...
  local go=$1
  shift
  (while [ ! -e "$go" ]; do sleep 0.01; done; exec "$@")
}
for i in $(seq 1 5); do
  go="$WORK/go$i"
  released "$go" "$TOOL" set "$BOOK" "高一(1)班!B3=甲$i" > "$WORK/a" 2>&1 &
  a=$!
  released "$go" "$TOOL" set "$BOOK" "高一(1)班!B4=乙$i" > "$WORK/b" 2>&1 &
  b=$!
  released "$go" "$TOOL" run "$BOOK" 分班成绩报表 > "$WORK/c" 2>&1 &
  c=$!
  sleep 0.2
  touch "$go"
  wait $a; ra=$?
  wait $b; rb=$?
  wait $c; rc=$?
  for pair in "$ra:a:B3:甲$i" "$rb:b:B4:乙$i"; do
    IFS=: read -r code out cell want <<< "$pair"
    got=$("$TOOL" calc "$BOOK" "'高一(1)班'!$cell")
    if [ "$code" = 0 ]; then
      [ "$got" = "$want" ] || fail "round $i: an update reported as saved was lost ($cell holds '$got', not '$want')"
    elif ! grep -q '正被另一个 scorvane 命令使用' "$WORK/$out"; then
      fail "round $i: a refused command did not say why: $(head -c 300 "$WORK/$out")"
    fi
  done
  [ "$rc" = 0 ] || grep -q '正被另一个 scorvane 命令使用' "$WORK/c" ||
    fail "round $i: run failed: $(head -c 300 "$WORK/c")"
done
echo "concurrent commands: 5 rounds"

if [ "$failures" -gt 0 ]; then
  echo "$failures figure(s) not held"
  exit 1
fi
echo "all figures held"
