#!/bin/bash
# Every report kind of demo schools of 6, 32 and 60 classes (300, 1,280 and 3,000
# students), printed to PDF by headless LibreOffice, checked page by page as a school
# would read them (render_scale_check.py says what): the first file of each series and
# a later one. The 6-class school has a class with a long name. The schools run side by
# side, each with its own LibreOffice profile.
# Usage: tests/oracle/render_scale.sh BUILD_DIR [OUT_DIR]
set -u
build=$(cd "${1:?usage: render_scale.sh BUILD_DIR [OUT_DIR]}" && pwd)
own_out=""
[ -n "${2:-}" ] || own_out=$(mktemp -d /tmp/scorvane_scale.XXXXXX)
out=${2:-$own_out}
trap 'rm -rf $own_out' EXIT  # a folder given by the caller is left to look at
here=$(cd "$(dirname "$0")" && pwd)
sv="$build/scorvane"
long_name="高一(1)班理科创新人才培养实验班级甲"
subjects="语文,数学,英语,物理,化学,生物"

# school CLASSES STUDENTS: makes the school, prints its reports, checks them.
school() {
  local n=$1 dir="$out/school$1" long=-
  rm -rf "$dir"
  "$sv" demo "$dir" --classes "$n" --students "$2" >/dev/null || return 1
  local book
  book=$(ls "$dir"/*.xlsx)
  if [ "$n" = 6 ]; then
    long=$long_name
    "$sv" run "$book" 修改班级名称 >/dev/null &&
      "$sv" set "$book" "设置!A21=$long" >/dev/null &&
      "$sv" run "$book" changeBJok >/dev/null &&
      rm -f "$dir"/*/*（高一\(1\)班）* && "$sv" run "$book" 一键分析 --answer yes >/dev/null ||
      return 1
  fi
  local folder
  folder=$(dirname "$(ls "$dir"/*/*成绩综合分析表.xlsx)")
  local files=() series
  for f in "$folder"/*.xlsx "$folder"/*.docx; do
    case "$f" in
      *成绩表.xlsx | *成绩跟踪报表.xlsx | *分析表（*）.xlsx) ;;  # series: below
      *) files+=("$f") ;;
    esac
  done
  for series in '*）成绩表.xlsx' '*）成绩跟踪报表.xlsx' '*分析表（*班*）.xlsx' \
    '*分析表（语文）.xlsx' '*分析表（生物）.xlsx'; do
    local all=()
    mapfile -t all < <(ls "$folder"/$series | sort -V)
    files+=("${all[0]}")
    [ "${#all[@]}" -gt 1 ] && files+=("${all[-1]}")
  done
  [ "$n" = 6 ] && files+=("$folder/"*"（$long）"*.xlsx)
  (
    out="$dir/pdf"
    own_out=""  # the school's folder stays for the check below
    . "$here/lib/render.sh"
    to_pdf "${files[@]}"
  )
  /usr/bin/python3 "$here/render_scale_check.py" "$folder" "$dir/pdf" "$subjects" "$long"
}

mkdir -p "$out"
pids=()
for size in "6 50" "32 40" "60 50"; do
  set -- $size
  school "$1" "$2" > "$out/school$1.log" 2>&1 &
  pids+=($!)
done
status=0
for i in 0 1 2; do
  wait "${pids[$i]}" || status=1
done
for n in 6 32 60; do
  echo "== $n classes"
  grep -v '^ok ' "$out/school$n.log"
done
[ $status = 0 ] && echo "ok: reports of 6, 32 and 60 classes in $out"
exit $status
