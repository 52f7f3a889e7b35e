#!/usr/bin/env bash
# Runs the libFuzzer targets of a fuzz build, several at a time, each for a given time on its
# corpus (fuzz/DIR/corpus/NAME) and the inputs of faults found before (fuzz/DIR/crashes/NAME),
# then prints one line per target with its executions and result and exits non-zero when any
# target crashed, leaked, timed out or could not run.
#
#   tools/fuzz.sh [--build DIR] [--time SECONDS] [--parallel N] [--work DIR] [--merge] [NAME...]
#
#   --build DIR     the fuzz build (default build-fuzz; see the README's Fuzzing section)
#   --time S        seconds per target (default 3600: a long campaign)
#   --parallel N    targets at once (default: the machine's cores)
#   --work DIR      where new inputs, logs and fault inputs go (default: a fresh folder in /tmp,
#                   kept and printed at the end)
#   --merge         afterwards, minimise each target's corpus with what the run found
#                   (-merge=1 over edges) back into fuzz/DIR/corpus/NAME
#   --nice          run the targets at the lowest priority (nice -n 19), for a shared machine
#   NAME...         only these targets
#
# A fault's input is kept as WORK/NAME/crash-*, leak-*, timeout-* or oom-*: replay it with
# BUILD/fuzz/DIR/NAME FILE, then add it to fuzz/DIR/crashes/NAME with a regression test.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD

BUILD=build-fuzz
SECONDS_PER_TARGET=3600
PARALLEL=$(nproc)
WORK=""
MERGE=0
NICE=()
ONLY=()
while [ $# -gt 0 ]; do
  case $1 in
    --build) BUILD=$2; shift 2 ;;
    --time) SECONDS_PER_TARGET=$2; shift 2 ;;
    --parallel) PARALLEL=$2; shift 2 ;;
    --work) WORK=$2; shift 2 ;;
    --merge) MERGE=1; shift ;;
    --nice) NICE=(nice -n 19); shift ;;
    -h|--help) sed -n '2,20p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    -*) echo "fuzz.sh: unknown option $1" >&2; exit 2 ;;
    *) ONLY+=("$1"); shift ;;
  esac
done

LIST=$BUILD/fuzz/fuzzers.txt
if [ ! -f "$LIST" ]; then
  echo "fuzz.sh: no $LIST; configure a fuzz build first (README, Fuzzing)" >&2
  exit 2
fi
[ -n "$WORK" ] || WORK=$(mktemp -d /tmp/zs-fuzz.XXXXXX)
mkdir -p "$WORK"

# Faults stop the target at once: UndefinedBehaviorSanitizer would otherwise print and go on.
export ASAN_OPTIONS=${FUZZ_ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export LSAN_OPTIONS=suppressions=$ROOT/tools/lsan.supp:print_suppressions=0

# run_one DIR NAME BINARY: one target's run; its log is WORK/NAME/log.
run_one() {
  local dir=$1 name=$2 bin=$3
  local out=$WORK/$name corpus=$ROOT/fuzz/$dir/corpus/$name crashes=$ROOT/fuzz/$dir/crashes/$name
  mkdir -p "$out/new"
  if [ ! -d "$corpus" ]; then
    echo "no corpus folder fuzz/$dir/corpus/$name" > "$out/log"
    echo 2 > "$out/status"
    return
  fi
  local seeds=("$corpus")
  [ -d "$crashes" ] && seeds+=("$crashes")
  # New inputs go to the scratch folder (first), the repository's corpus is only read.
  local rc=0
  (cd "$out" && "${NICE[@]}" "$bin" -max_total_time="$SECONDS_PER_TARGET" -timeout=10 -rss_limit_mb=2560 \
     -print_final_stats=1 -artifact_prefix="$out/" "$out/new" "${seeds[@]}") > "$out/log" 2>&1 || rc=$?
  echo "$rc" > "$out/status"
}

targets=()
while read -r dir name bin; do
  [ -n "$name" ] || continue
  if [ ${#ONLY[@]} -gt 0 ]; then
    keep=0
    for o in "${ONLY[@]}"; do [ "$o" = "$name" ] && keep=1; done
    [ $keep = 1 ] || continue
  fi
  targets+=("$dir $name $bin")
done < "$LIST"
if [ ${#targets[@]} -eq 0 ]; then
  echo "fuzz.sh: no targets to run" >&2
  exit 2
fi

echo "Fuzzing ${#targets[@]} targets, $SECONDS_PER_TARGET s each, $PARALLEL at a time; logs in $WORK"
started=$(date +%s)
running=0
for t in "${targets[@]}"; do
  read -r dir name bin <<< "$t"
  run_one "$dir" "$name" "$bin" &
  running=$((running + 1))
  if [ $running -ge "$PARALLEL" ]; then
    wait -n || true
    running=$((running - 1))
  fi
done
wait || true

failed=0
printf '%-34s %14s  %s\n' target executions result
for t in "${targets[@]}"; do
  read -r dir name bin <<< "$t"
  out=$WORK/$name
  rc=$(cat "$out/status" 2>/dev/null || echo 2)
  runs=$(grep -ho 'stat::number_of_executed_units: *[0-9]*' "$out/log" 2>/dev/null | tail -1 | grep -o '[0-9]*$' || true)
  if [ "$rc" = 0 ]; then
    result=ok
  else
    failed=1
    fault=$(ls "$out" | grep -E '^(crash|leak|timeout|oom|slow-unit)-' | head -1 || true)
    reason=$(grep -hoE 'ERROR: (libFuzzer|AddressSanitizer|LeakSanitizer|UndefinedBehaviorSanitizer)[^,]*|runtime error: .*|ALARM: .*|no corpus folder .*' "$out/log" | head -1 || true)
    result="FAILED (exit $rc${reason:+: $reason}${fault:+; input $out/$fault})"
  fi
  printf '%-34s %14s  %s\n' "$name" "${runs:-?}" "$result"
done
echo "Fuzzing took $(( $(date +%s) - started )) s"

if [ $MERGE = 1 ]; then
  for t in "${targets[@]}"; do
    read -r dir name bin <<< "$t"
    corpus=$ROOT/fuzz/$dir/corpus/$name
    [ -d "$corpus" ] || continue
    merged=$WORK/$name/merged
    rm -rf "$merged" && mkdir -p "$merged"
    # Edges only (no hit counts): a corpus a tenth the size that still reaches every branch.
    "${NICE[@]}" "$bin" -merge=1 -use_counters=0 -use_value_profile=0 -timeout=10 "$merged" "$corpus" \
      "$WORK/$name/new" > "$WORK/$name/merge.log" 2>&1 || {
      echo "merge of $name failed; see $WORK/$name/merge.log"; failed=1; continue; }
    rm -rf "$corpus" && mkdir -p "$corpus" && cp "$merged"/* "$corpus"/ 2>/dev/null || true
    echo "corpus of $name: $(ls "$corpus" | wc -l) inputs, $(du -sk "$corpus" | cut -f1) KB"
  done
fi
exit $failed
