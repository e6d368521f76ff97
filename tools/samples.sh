#!/usr/bin/env bash
# The sample deliverables of samples/, made by the deliverable generator.
#   tools/samples.sh VERITAN-GEN OUT            writes them into OUT
#   tools/samples.sh --check VERITAN-GEN DIR    fails when DIR differs from what the generator makes now
set -euo pipefail

check=0
if [ "${1:-}" = "--check" ]; then
  check=1
  shift
fi
if [ $# -ne 2 ]; then
  sed -n 2,4p "$0" >&2
  exit 2
fi
gen=$1
target=$2

make_samples() {
  local out=$1
  rm -rf "$out/construction" "$out/construction-2media" "$out/design"
  # (a) the current civil-works construction standard; (b) the same on two media; (c) a design with
  # geology data. Quality 80 keeps the three under 10 MB.
  "$gen" --code 52 --quality 80 --documents 5 --seed 1 --omit ICON,DRAWINGS,BORING "$out/construction" >/dev/null
  "$gen" --code 52 --quality 80 --documents 5 --seed 1 --media 2 --omit ICON,DRAWINGS,BORING \
    "$out/construction-2media" >/dev/null
  "$gen" --code 57 --quality 80 --photos 10 --documents 3 --seed 2 --omit ICON,SURVEY "$out/design" >/dev/null
}

if [ $check = 0 ]; then
  make_samples "$target"
  exit 0
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
make_samples "$scratch"
# Photographs are compared by name only: another build of the JPEG library may encode other bytes.
for sample in construction construction-2media design; do
  if ! diff -rq -x '*.JPG' "$scratch/$sample" "$target/$sample" ||
    ! diff <(cd "$scratch/$sample" && find . -name '*.JPG' | sort) <(cd "$target/$sample" && find . -name '*.JPG' | sort); then
    echo "samples/$sample is not what the generator makes now: run tools/samples.sh build/bin/veritan-gen samples" >&2
    exit 1
  fi
done
