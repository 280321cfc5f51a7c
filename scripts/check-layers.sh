#!/usr/bin/env bash
# Fails when a source file includes a header of a layer above its own, or
# when a core layer includes a Qt header.
#   scripts/check-layers.sh [SRC_DIR]      (default: the tree's src/)
#
# The layers, lowest first: DESIGN.md's order, with io at the bottom (the
# floor every output shares) and settings below the catalogue and the
# exporters, which read it. A file may include headers of its own folder
# and of any folder lower in the list; the core folders (up to cli) are
# Qt-free.
set -euo pipefail
src=${1:-$(cd "$(dirname "$0")/.." && pwd)/src}
layers=(io db dataset settings catalogue xml export site cli kit ui app)
core_top=cli

rank() {
  local i
  for i in "${!layers[@]}"; do
    [ "${layers[$i]}" = "$1" ] && { echo "$i"; return; }
  done
  echo -1
}

status=0
core_rank=$(rank "$core_top")
while IFS= read -r -d '' file; do
  rel=${file#"$src"/}
  folder=${rel%%/*}
  own=$(rank "$folder")
  if [ "$own" -lt 0 ]; then
    [ "$rel" = "$folder" ] && continue # a file directly in src/
    echo "check-layers: $rel: folder '$folder' is not a layer" >&2
    status=1
    continue
  fi
  while IFS= read -r line; do
    num=${line%%:*}
    text=${line#*:}
    if [[ $text =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"([a-z_]+)/ ]]; then
      target=${BASH_REMATCH[1]}
      to=$(rank "$target")
      if [ "$to" -lt 0 ]; then
        echo "check-layers: $rel:$num includes from '$target', which is not a layer" >&2
        status=1
      elif [ "$to" -gt "$own" ]; then
        echo "check-layers: $rel:$num: $folder includes $target, a layer above it" >&2
        status=1
      fi
    elif [[ $text =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\<Q ]] && [ "$own" -le "$core_rank" ]; then
      echo "check-layers: $rel:$num: $folder is a core layer and includes a Qt header" >&2
      status=1
    fi
  done < <(grep -n '#[[:space:]]*include' "$file" || true)
done < <(find "$src" -type f \( -name '*.h' -o -name '*.cpp' \) -print0 | sort -z)

[ "$status" -eq 0 ] && echo "check-layers: every include points down"
exit "$status"
