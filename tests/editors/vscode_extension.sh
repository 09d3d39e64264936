#!/usr/bin/env bash
# Runs vscode_extension_test.js with vscode-languageclient (from npm, into
# the build folder the first time) and rivizi-lsp behind a wrapper that
# records the arguments it was given and how it ended.
#
#   vscode_extension.sh BUILD_DIR LSP_FOLDER SOURCE_DIR
set -uo pipefail
build=$(cd "$1" && pwd) lsp_dir=$2 src=$3
here=$(cd "$(dirname "$0")" && pwd)
libs=$build/editors-npm
want=vscode-languageclient@9.0.1

for tool in node npm; do
  command -v "$tool" >/dev/null 2>&1 ||
    { echo "SKIPPED: $tool is missing (Debian packages nodejs, npm): the VS Code extension was not tried"; exit 77; }
done
if [ ! -f "$libs/node_modules/vscode-languageclient/package.json" ]; then
  mkdir -p "$libs"
  if ! (cd "$libs" && npm install --no-save --no-audit --no-fund --prefix "$libs" $want) >"$libs/install-client.log" 2>&1; then
    tail -n 5 "$libs/install-client.log"
    echo "SKIPPED: npm could not install $want: the VS Code extension was not tried"
    exit 77
  fi
fi

tmp=$(mktemp -d "${TMPDIR:-/tmp}/rivizi-vscode.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
mkdir "$tmp/bin"
cat >"$tmp/bin/rivizi-lsp" <<WRAPPER
#!/bin/sh
printf '%s\n' "\$#" "\$@" >"$tmp/arguments"
"$lsp_dir/rivizi-lsp" "\$@"
echo \$? >"$tmp/status"
WRAPPER
chmod +x "$tmp/bin/rivizi-lsp"
(cd "$tmp" && PATH=$tmp/bin:$PATH NODE_PATH=$libs/node_modules timeout 60 \
   node "$here/vscode_extension_test.js" "$src/editors/vscode/extension.js")
fail=$?
sleep 0.5
if [ "$(head -n 1 "$tmp/arguments" 2>/dev/null)" != 0 ]; then
  echo "FAIL: rivizi-lsp was started with arguments: $(tail -n +2 "$tmp/arguments" 2>/dev/null | tr '\n' ' ')"
  fail=1
fi
[ "$(cat "$tmp/status" 2>/dev/null)" = 0 ] || { echo "FAIL: rivizi-lsp ended with status $(cat "$tmp/status" 2>/dev/null)"; fail=1; }
[ $fail -eq 0 ] && echo "the extension started rivizi-lsp with no arguments, without an error, and stopped it (status 0)"
exit $fail
