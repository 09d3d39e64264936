" The Vim syntax files of editors/vim, run headless in Vim or Neovim: each
" row of the table is a small source written to a file and opened (so that
" ftdetect chooses the syntax); every row's text must lie in exactly the
" syntax items given (synstack, outermost first). Then the encodings of the
" bundled examples, and a large source opened far from its start, where the
" highlighting must come from syncing on a module, not from the start.
"
"   vim -Nu NONE -i NONE -n -es --cmd 'set encoding=utf-8' --cmd 'set rtp^=EDITORS/vim'
"       -S vim_syntax_test.vim   (with $QEV_EXAMPLES, $QEV_WORK and $QEV_RESULT)
scriptencoding utf-8
filetype on
syntax on

let s:examples = $QEV_EXAMPLES
let s:work = $QEV_WORK
let s:out = []
let s:failed = 0

" [file extension, source lines joined by "\n", text, occurrence, stack]
let s:cases = [
  \ ['qev', "\\def\\x{y}\n@ a", '\def', 1, 'qevLimbo qevPavCommand'],
  \ ['qev', "x |y| z\n@ a", 'y', 1, 'qevLimbo'],
  \ ['qev', "a@@b\n@ x", '@@', 1, 'qevLimbo qevEscape'],
  \ ['qev', "a @x b\n@ x", '@x', 1, 'qevLimbo qevLimboBad'],
  \ ['qev', "a @z b\n@ x", '@z', 1, 'qevLimbo qevLimboDrop'],
  \ ['qev', "% note @ begins", 'note', 1, 'qevLimbo qevLimboComment'],
  \ ['qev', "% note @ begins", 'begins', 1, 'qevDoc'],
  \ ['qev', "@* Введение. Текст", '@*', 1, 'qevDoc qevStarStart'],
  \ ['qev', "@* Введение. Текст", 'Введение.', 1, 'qevDoc qevTitle'],
  \ ['qev', "@* Введение. Текст", 'Текст', 1, 'qevDoc'],
  \ ['qev', "@ Текст", '@', 1, 'qevDoc qevModuleStart'],
  \ ['qev', "x\n@\nтекст", 'текст', 1, 'qevDoc'],
  \ ['qev', "@ см. |x := 1| далее", ':=', 1, 'qevDoc qevFragment qevOperator'],
  \ ['qev', "@ см. |x := 1| далее", '1', 1, 'qevDoc qevFragment qevNumber'],
  \ ['qev', "@ см. |x := 1| далее", 'далее', 1, 'qevDoc'],
  \ ['qev', "@ для \\TP\\ 7.0 и $x^2$", '\TP', 1, 'qevDoc qevPavCommand'],
  \ ['qev', "@ для \\TP\\ 7.0 и $x^2$", '7.0', 1, 'qevDoc'],
  \ ['qev', "@ для \\TP\\ 7.0 и $x^2$", 'x^2', 1, 'qevDoc qevPavMath'],
  \ ['qev', "@ a % b |c|", 'b', 1, 'qevDoc qevPavComment'],
  \ ['qev', "@ a % b |c|", 'c', 1, 'qevDoc qevPavComment qevFragment'],
  \ ['qev', "@ a @^хеш@> b", '@^', 1, 'qevDoc qevIndex qevIndexCode'],
  \ ['qev', "@ a @^хеш@> b", 'хеш', 1, 'qevDoc qevIndex'],
  \ ['qev', "@ a @^хеш@> b", '@>', 1, 'qevDoc qevIndexCode'],
  \ ['qev', "@ a @^хеш@> b", 'b', 1, 'qevDoc'],
  \ ['qev', "@ a @:Турбо}{\\TP@> b", '@>', 1, 'qevDoc qevIndexCode'],
  \ ['qev', "@ a @^x@y@> b", '@y', 1, 'qevDoc qevBadCode'],
  \ ['qev', "@ a @/ b", '@/', 1, 'qevDoc qevDocError'],
  \ ['qev', "@ a @tx@> b", '@tx@>', 1, 'qevDoc qevDocError'],
  \ ['qev', "@ a@@d b", '@@', 1, 'qevDoc qevEscape'],
  \ ['qev', "@ a@@d b", 'd b', 1, 'qevDoc'],
  \ ['qev', "@ a @> b", '@>', 1, 'qevDoc qevStray'],
  \ ['qev', "@ a @! b", '@!', 1, 'qevDoc qevMark'],
  \ ['qev', "@ a @'17 @\"7F", '17', 1, 'qevDoc qevOctHex'],
  \ ['qev', "@ a @'17 @\"7F", "@'", 1, 'qevDoc qevOctHex qevOctHexCode'],
  \ ['qev', "@ x\n@d макс == 1500 {сколько}", '@d', 1, 'qevDefinition qevPartCode'],
  \ ['qev', "@ x\n@d макс == 1500 {сколько}", 'макс', 1, 'qevDefinition qevMacroName'],
  \ ['qev', "@ x\n@d макс == 1500 {сколько}", '==', 1, 'qevDefinition qevOperator'],
  \ ['qev', "@ x\n@d макс == 1500 {сколько}", '1500', 1, 'qevDefinition qevNumber'],
  \ ['qev', "@ x\n@d макс == 1500 {сколько}", 'сколько', 1, 'qevDefinition qevComment'],
  \ ['qev', "@ x\n@f loop == xclause", 'loop', 1, 'qevFormat qevFormatName'],
  \ ['qev', "@ x\n@f loop == xclause", 'xclause', 1, 'qevFormat qevKeyword'],
  \ ['qev', "@ x\n@d a == 1\n@p begin end.", '@p', 1, 'qevCodePart qevPartCode'],
  \ ['qev', "@ x\n@d a == 1\n@p begin end.", 'begin', 1, 'qevCodePart qevKeyword'],
  \ ['qev', "@ x\n@d a == 1 @<Имя@>=\nbegin", 'Имя', 1, 'qevCodePart qevModName'],
  \ ['qev', "@ x\n@d a == 1 @<Имя@>=\nbegin", 'begin', 1, 'qevCodePart qevKeyword'],
  \ ['qev', "@ x\n@p\nif a<>b then x:='str' else y:=\"s\";", 'if', 1, 'qevCodePart qevKeyword'],
  \ ['qev', "@ x\n@p\nif a<>b then x:='str' else y:=\"s\";", '<>', 1, 'qevCodePart qevOperator'],
  \ ['qev', "@ x\n@p\nif a<>b then x:='str' else y:=\"s\";", "'str'", 1, 'qevCodePart qevString'],
  \ ['qev', "@ x\n@p\nif a<>b then x:='str' else y:=\"s\";", '"s"', 1, 'qevCodePart qevString'],
  \ ['qev', "@ x\n@p s := 'abc\nbegin", "'abc", 1, 'qevCodePart qevString'],
  \ ['qev', "@ x\n@p s := 'abc\nbegin", 'begin', 1, 'qevCodePart qevKeyword'],
  \ ['qev', "@ x\n@p Begin begin", 'Begin', 1, 'qevCodePart'],
  \ ['qev', "@ x\n@p Begin begin", 'begin', 1, 'qevCodePart qevKeyword'],
  \ ['qev', "@ x\n@p endless begin_x beginслово", 'endless', 1, 'qevCodePart'],
  \ ['qev', "@ x\n@p endless begin_x beginслово", 'begin_x', 1, 'qevCodePart'],
  \ ['qev', "@ x\n@p endless begin_x beginслово", 'beginслово', 1, 'qevCodePart'],
  \ ['qev', "@ x\n@p a div b and c", 'div', 1, 'qevCodePart qevOperatorWord'],
  \ ['qev', "@ x\n@p a div b and c", 'and', 1, 'qevCodePart qevOperatorWord'],
  \ ['qev', "@ x\n@p var p: record end; q := nil", 'var', 1, 'qevCodePart qevDeclaration'],
  \ ['qev', "@ x\n@p var p: record end; q := nil", 'record', 1, 'qevCodePart qevDeclaration'],
  \ ['qev', "@ x\n@p var p: record end; q := nil", 'nil', 1, 'qevCodePart qevNil'],
  \ ['qev', "@ x\n@p procedure Очистить;", 'procedure', 1, 'qevCodePart qevDeclaration'],
  \ ['qev', "@ x\n@p procedure Очистить;", 'Очистить', 1, 'qevCodePart qevProcName'],
  \ ['qev', "@ x\n@p x1 := 2.5E3; 1..10 $FF", 'x1', 1, 'qevCodePart'],
  \ ['qev', "@ x\n@p x1 := 2.5E3; 1..10 $FF", '2.5E3', 1, 'qevCodePart qevNumber'],
  \ ['qev', "@ x\n@p x1 := 2.5E3; 1..10 $FF", '10', 1, 'qevCodePart qevNumber'],
  \ ['qev', "@ x\n@p x1 := 2.5E3; 1..10 $FF", '..', 1, 'qevCodePart qevOperator'],
  \ ['qev', "@ x\n@p x1 := 2.5E3; 1..10 $FF", '$FF', 1, 'qevCodePart qevNumber'],
  \ ['qev', "@ x\n@p a {см. |p^.next| и {вложенный} \\} конец} b", 'см.', 1, 'qevCodePart qevComment'],
  \ ['qev', "@ x\n@p a {см. |p^.next| и {вложенный} \\} конец} b", 'next', 1, 'qevCodePart qevComment qevFragment'],
  \ ['qev', "@ x\n@p a {см. |p^.next| и {вложенный} \\} конец} b", 'вложенный', 1, 'qevCodePart qevComment qevComment'],
  \ ['qev', "@ x\n@p a {см. |p^.next| и {вложенный} \\} конец} b", 'конец', 1, 'qevCodePart qevComment'],
  \ ['qev', "@ x\n@p a {см. |p^.next| и {вложенный} \\} конец} b", 'b', 1, 'qevCodePart'],
  \ ['qev', "@ x\n@p a {текст @<Имя@> b", 'текст', 1, 'qevCodePart qevComment'],
  \ ['qev', "@ x\n@p a {текст @<Имя@> b", 'Имя', 1, 'qevCodePart qevModName'],
  \ ['qev', "@ x\n@p a {текст @<Имя@> b", 'b', 1, 'qevCodePart'],
  \ ['qev', "@ x\n@p a {текст\n@ новый", 'новый', 1, 'qevDoc'],
  \ ['qev', "@ x\n@p a @{ b := c @} d (* e *) f", ':=', 1, 'qevCodePart qevMetaComment'],
  \ ['qev', "@ x\n@p a @{ b := c @} d (* e *) f", 'd', 1, 'qevCodePart'],
  \ ['qev', "@ x\n@p a @{ b := c @} d (* e *) f", 'e', 1, 'qevCodePart qevMetaComment'],
  \ ['qev', "@ x\n@p a @{ b := c @} d (* e *) f", 'f', 1, 'qevCodePart'],
  \ ['qev', "@ x\n@p a@/b@;c@$d@\\", '@/', 1, 'qevCodePart qevLayout'],
  \ ['qev', "@ x\n@p a@/b@;c@$d@\\", '@\', 1, 'qevCodePart qevLayout'],
  \ ['qev', "@ x\n@p a @t\\quad@> b", '\quad', 1, 'qevCodePart qevTypeset qevPavCommand'],
  \ ['qev', "@ x\n@p a @t\\quad@> b", '@>', 1, 'qevCodePart qevCode'],
  \ ['qev', "@ x\n@p a @t\\quad@> b", 'b', 1, 'qevCodePart'],
  \ ['qev', "@ x\n@p @=mov ax@> b", 'mov ax', 1, 'qevCodePart qevVerbatim'],
  \ ['qev', "@ x\n@p a @X b", '@X', 1, 'qevCodePart qevBadCode'],
  \ ['qev', "@ x\n@p a @) b", '@)', 1, 'qevCodePart qevStray'],
  \ ['qev', "@ x\n@p @<Процедуры |x| модуля...@>;", 'Процедуры', 1, 'qevCodePart qevModName'],
  \ ['qev', "@ x\n@p @<Процедуры |x| модуля...@>;", 'x', 2, 'qevCodePart qevModName qevFragment'],
  \ ['qev', "@ x\n@p @<Процедуры |x| модуля...@>;", '...', 1, 'qevCodePart qevModName qevModAbbrev'],
  \ ['qev', "@ x\n@p @<Процедуры |x| модуля...@>;", ';', 1, 'qevCodePart'],
  \ ['qev', "@ x\n@<Типы@>+=\nvar", 'var', 1, 'qevCodePart qevDeclaration'],
  \ ['qev', "@ x\n@p @<Длинное\nимя@> begin", 'имя', 1, 'qevCodePart qevModName'],
  \ ['qev', "@ x\n@p @<Длинное\nимя@> begin", 'begin', 1, 'qevCodePart qevKeyword'],
  \ ['qev', "@ текст @<Имя@>=\nbegin", 'Имя', 1, 'qevCodePart qevModName'],
  \ ['qev', "@ x\n@(Код@>=\nmov", 'Код', 1, 'qevCodePart qevModName'],
  \ ['qev', "@ x\n@p begin\n@* Next. text", 'text', 1, 'qevDoc'],
  \ ['chg', "заметка\n@x\n  a := 1;\n@y\n  a := 2; {новое}\n@z\nпосле", 'заметка', 1, 'qevCommentary'],
  \ ['chg', "заметка\n@x\n  a := 1;\n@y\n  a := 2; {новое}\n@z\nпосле", '@x', 1, 'qevChangeGroup qevChangeMark'],
  \ ['chg', "заметка\n@x\n  a := 1;\n@y\n  a := 2; {новое}\n@z\nпосле", ':=', 1, 'qevChangeGroup qevOperator'],
  \ ['chg', "заметка\n@x\n  a := 1;\n@y\n  a := 2; {новое}\n@z\nпосле", 'новое', 1, 'qevChangeGroup qevComment'],
  \ ['chg', "заметка\n@x\n  a := 1;\n@y\n  a := 2; {новое}\n@z\nпосле", 'после', 1, 'qevCommentary'],
  \ ['chg', "@x\na {b\n@y\nbegin\n@z", 'begin', 1, 'qevChangeGroup qevKeyword'],
  \ ['chg', "@X\n@ Текст |x|\n@Y\n@* Часть. Новый\n@Z", 'Текст', 1, 'qevChangeGroup qevDoc'],
  \ ['chg', "@X\n@ Текст |x|\n@Y\n@* Часть. Новый\n@Z", 'Новый', 1, 'qevChangeGroup qevDoc'],
  \ ]

function! s:Fail(msg) abort
  let s:failed += 1
  call add(s:out, 'FAIL ' . a:msg)
endfunction

" The names of the syntax items at a place, outermost first.
function! s:Stack(line, col) abort
  return join(map(synstack(a:line, a:col), 'synIDattr(v:val, "name")'), ' ')
endfunction

" Line and byte column (from 1) of the n-th occurrence of a text.
function! s:Find(lines, text, n) abort
  let seen = 0
  for l in range(len(a:lines))
    let at = stridx(a:lines[l], a:text)
    while at >= 0
      let seen += 1
      if seen == a:n
        return [l + 1, at + 1]
      endif
      let at = stridx(a:lines[l], a:text, at + 1)
    endwhile
  endfor
  return [0, 0]
endfunction

let s:number = 0
for [s:ext, s:source, s:text, s:n, s:want] in s:cases
  let s:number += 1
  let s:lines = split(s:source, "\n", 1)
  let s:file = s:work . '/case' . s:number . '.' . s:ext
  call writefile(s:lines, s:file)
  execute 'silent edit ' . fnameescape(s:file)
  let [s:l, s:c] = s:Find(s:lines, s:text, s:n)
  let s:where = string(s:source) . ' at ' . string(s:text)
  if s:l == 0
    call s:Fail(s:where . ': the text is not in the source')
    continue
  endif
  " The first and the last byte of the text.
  for s:col in [s:c, s:c + strlen(s:text) - 1]
    let s:got = s:Stack(s:l, s:col)
    if s:got !=# s:want
      call s:Fail(s:where . ' (' . &filetype . ', column ' . s:col . '): want "' . s:want . '", got "' . s:got . '"')
      break
    endif
  endfor
  silent bwipeout!
endfor

" The examples: demo.qev and demo.chg are in code page 866, podschet.qev in
" UTF-8; both are read as what they are, and the global option is back.
let s:fencs = &fileencodings
for [s:name, s:enc, s:ft, s:line, s:words] in [
      \ ['demo.qev', 'cp866', 'qev', 8, '@* Введение.'],
      \ ['demo.chg', 'cp866', 'qevchange', 1, 'словарь нужен побольше'],
      \ ['podschet.qev', 'utf-8', 'qev', 0, '@*']]
  execute 'silent edit ' . fnameescape(s:examples . '/' . s:name)
  let s:text = s:line ? getline(s:line) : join(getline(1, '$'), "\n")
  if &fileencoding !=# s:enc || &filetype !=# s:ft || stridx(s:text, s:words) < 0
    call s:Fail(s:name . ': read as ' . &fileencoding . ', filetype ' . &filetype . ' (want ' . s:enc . ', ' . s:ft . ', with "' . s:words . '")')
  endif
  if &fileencodings !=# s:fencs
    call s:Fail(s:name . ': fileencodings left as ' . &fileencodings)
  endif
  silent bwipeout!
endfor

" A large source opened at its end: ten thousand modules of four lines.
let s:big = ['Лимбо: \def\x{y}']
for s:m in range(1, 10000)
  call extend(s:big, ['@ Раздел ' . s:m . ': текст |x| и ещё.', '@p', 'begin {комментарий',
        \ 'на две строки} x := ' . s:m . ' end;'])
endfor
call writefile(s:big, s:work . '/big.qev')
execute 'silent edit ' . fnameescape(s:work . '/big.qev')
let s:start = reltime()
let s:last = line('$')
let s:rows = [[s:last, 'end', 'qevCodePart qevKeyword'], [s:last, 'на', 'qevCodePart qevComment'],
      \ [s:last - 1, 'begin', 'qevCodePart qevKeyword'], [s:last - 2, '@p', 'qevCodePart qevPartCode'],
      \ [s:last - 3, 'текст', 'qevDoc'], [s:last - 3, 'x', 'qevDoc qevFragment']]
for [s:l, s:text, s:want] in s:rows
  let s:got = s:Stack(s:l, stridx(getline(s:l), s:text) + 1)
  if s:got !=# s:want
    call s:Fail('large source, line ' . s:l . ' at ' . string(s:text) . ': want "' . s:want . '", got "' . s:got . '"')
  endif
endfor
let s:ms = float2nr(reltimefloat(reltime(s:start)) * 1000)
call add(s:out, printf('large source (%d bytes): the last module highlighted in %d ms', getfsize(s:work . '/big.qev'), s:ms))
silent bwipeout!

if s:failed == 0
  call add(s:out, 'every table row, the examples and the large source highlighted as they should')
endif
call writefile(s:out, $QEV_RESULT)
if s:failed
  cquit
endif
qall!
