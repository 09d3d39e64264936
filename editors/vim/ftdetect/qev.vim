" RIVIZI sources (*.qev) and change files (*.chg).
autocmd BufNewFile,BufRead *.qev setfiletype qev
autocmd BufNewFile,BufRead *.chg setfiletype qevchange

" Sources come in UTF-8 or in code page 866: a file that is not valid UTF-8
" is read, and written back, as 866. Only these files; the option is
" global, so it is put back after reading.
autocmd BufReadPre *.qev,*.chg let s:qev_fencs = &fileencodings | set fileencodings=ucs-bom,utf-8,cp866
autocmd BufReadPost *.qev,*.chg if exists('s:qev_fencs') | let &fileencodings = s:qev_fencs | unlet s:qev_fencs | endif
