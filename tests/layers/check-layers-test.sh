#!/usr/bin/env bash
# scripts/check-layers.sh passes on the tree and fails on each kind of
# planted fault: an include of a higher layer, a Qt header in a core layer.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
check=$root/scripts/check-layers.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$check" "$root/src" >/dev/null

fails_with() { # description, folder, file, line to plant, expected message part
  rm -rf "$work/src"
  cp -r "$root/src" "$work/src"
  printf '%s\n' "$4" >> "$work/src/$2/$3"
  local out
  if out=$("$check" "$work/src" 2>&1); then
    echo "FAIL: $1 was not caught" >&2
    exit 1
  fi
  if [[ $out != *"$5"* ]]; then
    echo "FAIL: $1: unexpected message: $out" >&2
    exit 1
  fi
  echo "ok: $1"
}

fails_with "db including the catalogue" db IB_Text.cpp '#include "catalogue/Catalogue.h"' \
  "db/IB_Text.cpp:"
fails_with "export including the main window" export SQLScript.h '#include "app/MainForm.h"' \
  "export includes app, a layer above it"
fails_with "io including the client layer" io Utf8.cpp '  #  include "db/IB_Error.h"' \
  "io includes db, a layer above it"
fails_with "a Qt header in the catalogue" catalogue TypeText.cpp '#include <QString>' \
  "catalogue is a core layer and includes a Qt header"
fails_with "ui including app" ui IB_Memo.cpp '#include "app/About.h"' "ui includes app"
