#!/usr/bin/env bash
# install_test.sh BUILD_DIR SOURCE_DIR [SANITIZED: ON in a sanitizer build]
# cmake --install to a scratch prefix, copy the prefix elsewhere (the original is removed), then
# from the copy, with no override set and the scratch folder as working folder:
#  - zsurvive --headless plays the first level's scene from the copy's share/zsurvive, and fails
#    to when the copy's scene files are gone (so nothing else is read); --content and
#    ZSURVIVE_CONTENT point it at a moved content folder;
#  - zs-roomd and zs-backend start, and stop with status 0 on SIGTERM; zs-backend reads the
#    copy's title configuration;
#  - no program holds the path of the checkout's content folder.
set -euo pipefail
build=$1
src=$2
scratch=$(mktemp -d /tmp/zs-install-test.XXXXXX)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$scratch"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }
unset ZSURVIVE_CONTENT
export HOME=$scratch/home XDG_DATA_HOME=$scratch/home/data
mkdir -p "$HOME"
cd "$scratch"

# Stripped, as installed programs are: line tables would name the checkout's source files.
cmake --install "$build" --prefix "$scratch/prefix" --strip >"$scratch/install.log" || { cat "$scratch/install.log"; fail "cmake --install"; }
cp -a "$scratch/prefix" "$scratch/moved"
rm -rf "$scratch/prefix"
bin=$scratch/moved/bin
share=$scratch/moved/share/zsurvive
for f in bin/zsurvive bin/zs-roomd bin/zs-backend share/zsurvive/scenes/map_template.json share/zsurvive/title/title.json; do
  [ -e "$scratch/moved/$f" ] || fail "the install has no $f"
done
# A sanitizer build keeps the source file of every global in its instrumentation, so only the
# other builds can show that no path into the checkout is compiled in.
if [ "${3:-OFF}" != "ON" ]; then
  for b in zsurvive zs-roomd zs-backend; do
    if grep -qaF "$src/content" "$bin/$b"; then fail "$b holds the checkout's content path $src/content"; fi
  done
fi

# The game: the level loads from the copy.
level_started() {  # level_started LOG
  grep -q "RPC_SpawnCommand: Local Player Joined, mode: offline" "$1"
}
run_game() {  # run_game LOG ARGS... (the exit status is checked by the caller)
  local log=$1; shift
  "$bin/zsurvive" --headless --frames 30 --fixed-dt --scene map_template --sector 0 --offline \
    --data "$scratch/data" "$@" >"$log" 2>&1
}
run_game "$scratch/game.log" || { cat "$scratch/game.log"; fail "zsurvive from the copy"; }
level_started "$scratch/game.log" || { cat "$scratch/game.log"; fail "zsurvive did not start the level from the copy"; }
echo "zsurvive: the level started from the relocated prefix"

mv "$share" "$scratch/content-elsewhere"
run_game "$scratch/game-missing.log" || true
level_started "$scratch/game-missing.log" && fail "zsurvive started the level with its content folder gone"
grep -q "map_template.json" "$scratch/game-missing.log" || { cat "$scratch/game-missing.log"; fail "no error names the missing scene file"; }
run_game "$scratch/game-option.log" --content "$scratch/content-elsewhere" || { cat "$scratch/game-option.log"; fail "zsurvive --content"; }
level_started "$scratch/game-option.log" || fail "--content did not point the game at its content"
ZSURVIVE_CONTENT=$scratch/content-elsewhere run_game "$scratch/game-env.log" || { cat "$scratch/game-env.log"; fail "zsurvive with ZSURVIVE_CONTENT"; }
level_started "$scratch/game-env.log" || fail "ZSURVIVE_CONTENT did not point the game at its content"
mv "$scratch/content-elsewhere" "$share"
echo "zsurvive: --content and ZSURVIVE_CONTENT override the folder; without content the level does not start"

# wait_line FILE TEXT SECONDS
wait_line() {
  local deadline=$((SECONDS + $3))
  while [ $SECONDS -lt $deadline ]; do
    grep -q "$2" "$1" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}
# stop_cleanly PID NAME: SIGTERM, then exit status 0 within 20 s.
stop_cleanly() {
  kill -TERM "$1"
  local status=0
  for _ in $(seq 200); do kill -0 "$1" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$1" 2>/dev/null && fail "$2 still runs 20 s after SIGTERM"
  wait "$1" || status=$?
  [ $status -eq 0 ] || fail "$2 exited with $status on SIGTERM"
}

"$bin/zs-roomd" --port 0 >"$scratch/roomd.log" 2>&1 &
pids+=($!)
wait_line "$scratch/roomd.log" "zs-roomd listening on" 30 || { cat "$scratch/roomd.log"; fail "zs-roomd did not start"; }
stop_cleanly "${pids[-1]}" zs-roomd
echo "zs-roomd: started from the copy, stopped on SIGTERM"

"$bin/zs-backend" --port 0 --db "$scratch/backend.db" >"$scratch/backend.log" 2>&1 &
pids+=($!)
wait_line "$scratch/backend.log" "Backend serving title" 30 || { cat "$scratch/backend.log"; fail "zs-backend did not start"; }
stop_cleanly "${pids[-1]}" zs-backend
[ -s "$scratch/backend.db" ] || fail "zs-backend kept no store in its --db file"
mv "$share/title" "$scratch/title-elsewhere"
status=0
"$bin/zs-backend" --port 0 --db "$scratch/backend.db" >"$scratch/backend-missing.log" 2>&1 || status=$?
[ $status -ne 0 ] || fail "zs-backend started without its title configuration"
grep -q "title.json" "$scratch/backend-missing.log" || { cat "$scratch/backend-missing.log"; fail "no error names the missing title file"; }
echo "zs-backend: started from the copy with its title configuration, stopped on SIGTERM"
