#!/usr/bin/env bash
# Runs textmate_test.js with the two libraries VS Code highlights with,
# installed from npm into the build folder the first time (and kept there).
# Without node, npm or the registry the check is SKIPPED, never passed.
#
#   textmate.sh BUILD_DIR SOURCE_DIR
set -uo pipefail
build=$1 src=$2
here=$(cd "$(dirname "$0")" && pwd)
libs=$build/editors-npm
want="vscode-textmate@9.4.1 vscode-oniguruma@2.0.1"

for tool in node npm; do
  command -v "$tool" >/dev/null 2>&1 ||
    { echo "SKIPPED: $tool is missing (Debian packages nodejs, npm): the TextMate grammar was not checked"; exit 77; }
done
if [ ! -f "$libs/node_modules/vscode-textmate/package.json" ] ||
   [ ! -f "$libs/node_modules/vscode-oniguruma/package.json" ]; then
  mkdir -p "$libs"
  # shellcheck disable=SC2086
  if ! (cd "$libs" && npm install --no-save --no-audit --no-fund --prefix "$libs" $want) >"$libs/install.log" 2>&1; then
    tail -n 5 "$libs/install.log"
    echo "SKIPPED: npm could not install $want: the TextMate grammar was not checked"
    exit 77
  fi
fi
NODE_PATH=$libs/node_modules exec node "$here/textmate_test.js" "$src/editors/vscode/syntaxes" "$src/examples"
