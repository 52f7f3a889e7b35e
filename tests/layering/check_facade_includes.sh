#!/usr/bin/env bash
# check_facade_includes.sh ROOT    Fails (exit 1) when a file under ROOT includes a third-party
#                                  library's header outside that library's facade folder.
# check_facade_includes.sh --self-test
# The third-party headers sit in the system's include folder, where no include path can hide
# them, so this scan is what keeps them inside their facades.
set -euo pipefail

# header pattern (anchored at the start of the include) => folders allowed to include it
RULES=(
  '(bt[A-Za-z0-9_]*\.h|btBullet|BulletCollision/|BulletDynamics/|BulletSoftBody/|LinearMath/|bullet/)=>engine/physics/bullet'
  '(Recast|Detour|DebugUtils|recastnavigation/)=>engine/nav/detour'
  '(SDL2?/|SDL[A-Za-z0-9_]*\.h)=>engine/platform/sdl engine/audio/sdl'
  '(GL/|GLES[0-9]*/|EGL/|KHR/|glew\.h)=>engine/render/gl'
  '(imgui|backends/imgui)=>engine/ui/imgui'
  '(enet/)=>net/enet'
  '(sqlite3\.h|sqlite3ext\.h)=>backend/storage'
  '(libpq-fe\.h|libpq/|postgresql/|pqxx/)=>backend/storage'
)

scan() {
  local root=$1 found=0 rule pattern allowed file rest rel ok dir
  for rule in "${RULES[@]}"; do
    pattern=${rule%%=>*}
    allowed=${rule#*=>}
    while IFS=: read -r file rest; do
      [ -n "$file" ] || continue
      rel=${file#"$root"/}
      ok=0
      for dir in $allowed; do
        [ "${rel#"$dir"/}" != "$rel" ] && ok=1
      done
      if [ $ok -eq 0 ]; then
        echo "$rel: includes a header of the library behind $allowed: $rest"
        found=1
      fi
    done < <(grep -rnE --include='*.h' --include='*.hpp' --include='*.cpp' --include='*.cc' \
               --exclude-dir='build*' --exclude-dir='.git' \
               "^[[:space:]]*#[[:space:]]*include[[:space:]]*[<\"]$pattern" "$root" || true)
  done
  return $found
}

self_test() {
  local dir status=0 out
  dir=$(mktemp -d)
  trap 'rm -rf "$dir"' RETURN
  mkdir -p "$dir/engine/platform/sdl" "$dir/player" "$dir/engine/render"
  printf '#include <SDL.h>\n' > "$dir/engine/platform/sdl/Window.cpp"
  printf '#include "engine/render/gl/GlShaderSources.h"\n#include <vector>\n' > "$dir/engine/render/Ok.cpp"
  printf '#include <SDL.h>\n' > "$dir/player/Bad.cpp"
  printf '  #  include "GL/glew.h"\n' > "$dir/engine/render/Bad.h"
  out=$(scan "$dir") && { echo "self-test: the scan passed a tree with violations"; return 1; }
  for want in player/Bad.cpp engine/render/Bad.h; do
    grep -q "^$want:" <<<"$out" || { echo "self-test: $want not reported"; status=1; }
  done
  for clean in engine/platform/sdl/Window.cpp engine/render/Ok.cpp; do
    grep -q "^$clean:" <<<"$out" && { echo "self-test: $clean reported"; status=1; }
  done
  [ $status -eq 0 ] && echo "self-test: violations found, facades and project headers passed"
  return $status
}

if [ "${1:-}" = "--self-test" ]; then
  self_test
else
  scan "${1:?usage: check_facade_includes.sh ROOT | --self-test}" && echo "third-party headers stay in their facades"
fi
