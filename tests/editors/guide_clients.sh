#!/usr/bin/env bash
# The client configurations the guide gives, taken from it as written and
# run against the built rivizi-lsp: Neovim's Lua lines (headless) and
# Emacs's eglot lines (batch). Each opens a source with an unknown control
# code on its second line and the change file beside it; both buffers must
# be served by one running server, and the error must come back as a
# diagnostic of that line. Without the editor (or eglot): SKIPPED.
#
#   guide_clients.sh nvim|emacs LSP_FOLDER SOURCE_DIR
set -uo pipefail
editor=$1 lsp_dir=$2 src=$3
tmp=$(mktemp -d "${TMPDIR:-/tmp}/rivizi-guide-clients.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
export HOME=$tmp PATH=$lsp_dir:$PATH
cd "$tmp" || exit 1
printf '@ Проба.\n@p begin @X end.\n' >proba.qev
printf '@x\n@ Проба.\n@y\n@ Проба с изменением.\n@z\n' >proba.chg
# The first block of the given language in the guide.
block() { awk -v lang="$1" '$0 == "```" lang { on = 1; next } on && $0 == "```" { exit } on' "$src/doc/guide.ru.md"; }

case "$editor" in
  nvim)
    command -v nvim >/dev/null 2>&1 || { echo "SKIPPED: nvim is missing (Debian package neovim): the guide's Neovim lines were not tried"; exit 77; }
    block lua >init.lua
    cat >check.lua <<'LUA'
local out = {}
vim.cmd('edit proba.chg')
vim.cmd('edit proba.qev')
local source = vim.api.nvim_get_current_buf()
local change = vim.fn.bufnr('proba.chg')
vim.wait(10000, function() return #vim.diagnostic.get(source) > 0 end, 50)
local function served(buf)
  local ids = {}
  for id, client in pairs(vim.lsp.buf_get_clients(buf)) do
    if client.name == 'rivizi-lsp' and client.initialized then table.insert(ids, id) end
  end
  return table.concat(ids, ',')
end
table.insert(out, 'source ' .. served(source) .. ' change ' .. served(change))
for _, d in ipairs(vim.diagnostic.get(source)) do table.insert(out, (d.lnum + 1) .. ': ' .. d.message) end
vim.fn.writefile(out, 'result')
vim.cmd('qa!')
LUA
    timeout 60 nvim --headless -u init.lua -i NONE --cmd "set rtp^=$src/editors/vim" -c 'luafile check.lua' </dev/null >log 2>&1
    ;;
  emacs)
    command -v emacs >/dev/null 2>&1 || { echo "SKIPPED: emacs is missing (Debian packages emacs-nox, elpa-eglot): the guide's Emacs lines were not tried"; exit 77; }
    emacs --batch --eval '(progn (package-activate-all) (require (quote eglot)))' >/dev/null 2>&1 ||
      { echo "SKIPPED: eglot is missing (Debian package elpa-eglot): the guide's Emacs lines were not tried"; exit 77; }
    block elisp >init.el
    # eglot-ensure starts the server after the command that opened the
    # file, and flymake asks for the diagnostics when Emacs is idle; a batch
    # Emacs runs no commands and is never idle, so both are done by hand.
    cat >check.el <<'ELISP'
(find-file "proba.chg")
(run-hooks 'post-command-hook)
(find-file "proba.qev")
(run-hooks 'post-command-hook)
(let ((deadline (+ (float-time) 10)))
  (while (and (< (float-time) deadline) (not (flymake-diagnostics)))
    (flymake-start)
    (accept-process-output nil 0.1)))
(let* ((server (eglot-current-server))
       (same (and server (eq server (with-current-buffer "proba.chg" (eglot-current-server)))))
       (lines (list (format "source %s change %s" (if server "1" "") (if same "1" "")))))
  (dolist (d (flymake-diagnostics))
    (push (format "%d: %s" (line-number-at-pos (flymake-diagnostic-beg d)) (flymake-diagnostic-text d)) lines))
  (with-temp-file "result" (insert (mapconcat #'identity (nreverse lines) "\n") "\n")))
(kill-emacs 0)
ELISP
    timeout 60 emacs --batch --eval '(package-activate-all)' -l init.el -l check.el </dev/null >log 2>&1
    ;;
  *) echo "usage: $0 nvim|emacs LSP_FOLDER SOURCE_DIR" >&2; exit 2 ;;
esac
status=$?
fail=0
if [ ! -f result ]; then
  cat log; echo "FAIL: $editor exited with status $status and answered nothing"; exit 1
fi
read -r _ source_client _ change_client <result
if [ -z "$source_client" ] || [ "$source_client" != "${change_client:-}" ]; then
  echo "FAIL: $editor: the source is served by '$source_client', the change file by '${change_client:-}' (one running rivizi-lsp wanted)"
  fail=1
fi
if ! grep -q '^2: .*Неизвестный управляющий код' result; then
  echo "FAIL: $editor: no diagnostic on line 2 for the unknown control code; the diagnostics were:"
  tail -n +2 result
  fail=1
fi
[ $fail -eq 0 ] && echo "$editor with the guide's lines: one rivizi-lsp serves the source and the change file; $(grep -c '^[0-9]' result) diagnostics, the planted error among them"
exit $fail
