#!/bin/bash
# Builds the libFuzzer targets with clang into BUILD_DIR and runs each for SECONDS:
# the xlsx reader (seeded with workbooks scorvane itself wrote), formula text, and
# the writer's round trip of arbitrary texts.
# Usage: tests/fuzz/run.sh BUILD_DIR SECONDS
set -eu
BUILD=${1:?usage: run.sh BUILD_DIR SECONDS}
SECONDS_TO_RUN=${2:?usage: run.sh BUILD_DIR SECONDS}
# A fixed seed makes a run repeatable: what passed here passes in CI.
SEED=${SCORVANE_FUZZ_SEED:-1}
SRC=$(cd "$(dirname "$0")/../.." && pwd)
cmake -S "$SRC" -B "$BUILD" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DSCORVANE_FUZZ=ON -DSCORVANE_WERROR=OFF -DSCORVANE_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
make -C "$BUILD" -j8 xlsx_reader_fuzz formula_fuzz writer_roundtrip_fuzz scorvane > "$BUILD/fuzz-build.log" 2>&1 || {
  tail -30 "$BUILD/fuzz-build.log"; exit 1; }
BUILD=$(cd "$BUILD" && pwd)
CORPUS="$BUILD/fuzz-corpus"
mkdir -p "$CORPUS"
# Seeds: an openpyxl workbook of every feature, rewritten by scorvane.
SEEDTMP=$(mktemp -d)
trap 'rm -rf "$SEEDTMP"' EXIT
/usr/bin/python3 "$SRC/tests/oracle/oracle.py" make-input "$SEEDTMP/in.xlsx"
"$BUILD/scorvane" convert "$SEEDTMP/in.xlsx" "$CORPUS/seed-features.xlsx"
cp "$SEEDTMP/in.xlsx" "$CORPUS/seed-openpyxl.xlsx"
cd "$BUILD"
./xlsx_reader_fuzz "$CORPUS" -max_total_time="$SECONDS_TO_RUN" -max_len=200000 -rss_limit_mb=2048 \
  -timeout=20 -seed="$SEED" -print_final_stats=1
# Formula texts: seeds from the forms users and templates write.
FCORPUS="$BUILD/fuzz-formula-corpus"
mkdir -p "$FCORPUS"
i=0
for seed in 'SUM(A1:A10)' "RANK(RC[-2],R3C[-2]:R40C[-2],0)" "IF(设置!F3>0,'高一(1)班'!C\$2:C\$100,\"x\")" \
  'COUNTIF(A:A,">=60")/COUNT(B1:B9)*100%' 'ROUND(AVERAGE(A1:A5),1)&"分"' 'INDIRECT("设置!F"&ROW())' \
  'MID(B2,2,3)=TEXT(A1,"0.0")' '-A1^2+$B$3-Sheet1!C4:D5'; do
  printf '%s' "$seed" > "$FCORPUS/seed$i"
  i=$((i + 1))
done
./formula_fuzz "$FCORPUS" -max_total_time="$SECONDS_TO_RUN" -max_len=512 -rss_limit_mb=4096 \
  -timeout=20 -seed="$SEED" -print_final_stats=1
# Writer round trip: fields separated by 0xFE (sheet name first, then cell texts).
WCORPUS="$BUILD/fuzz-writer-corpus"
mkdir -p "$WCORPUS"
printf '设置\xfe高一(1)班\xfea\x0bb\xfe_x0041_\xfe  x\r\ny  ' > "$WCORPUS/seed0"
printf 'a_x0001_b\xfe\x01\x1b\xfe<&>"\xfe\xef\xbf\xbe' > "$WCORPUS/seed1"
./writer_roundtrip_fuzz "$WCORPUS" -max_total_time="$SECONDS_TO_RUN" -max_len=4096 \
  -rss_limit_mb=2048 -timeout=20 -seed="$SEED" -print_final_stats=1
