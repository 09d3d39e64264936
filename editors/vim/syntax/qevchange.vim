" Vim syntax file
" Language:    RIVIZI change files (*.chg): groups of QEV lines between
"              "@x", "@y" and "@z"; see syntax/qev.vim.

if exists('b:current_syntax')
  finish
endif
let b:qev_change_file = 1
runtime! syntax/qev.vim
unlet b:current_syntax
let b:current_syntax = 'qevchange'
