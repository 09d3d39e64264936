" Vim syntax file
" Language:    QEV, annotated Pascal for RIVIZI (rivizi, rivizi-html, rivizi-pas)
" Filenames:   *.qev (and, through syntax/qevchange.vim, the change files *.chg)
"
" A QEV source is limbo text, then modules. A module begins at "@" followed by
" a blank, a tab, a star or the end of the line; its documentation (PaV text
" with Pascal between bars) runs up to the first @d, @e, @f, @p, @a, @< or @(,
" its definitions up to the first @p, @a, @< or @(, its code part up to the
" next module. Pascal's reserved words are lower case only, as RIVIZI reads
" them: "Begin" is an identifier.

if exists('b:current_syntax')
  finish
endif
let s:cpo_save = &cpo
set cpo&vim

syn case match
syn iskeyword @,48-57,_,192-255

" Set by syntax/qevchange.vim: the text comes in change groups, not as a
" whole source with its limbo.
let s:change_file = get(b:, 'qev_change_file', 0)

" ------------------------------------------------------------------ PaV text
syn match   qevPavCommand  "\\\%([A-Za-z]\+\|[^@|A-Za-z]\)" contained
syn match   qevPavGroup    "[{}]" contained
syn region  qevPavComment  start="%" end="$" end="\%(@[dDeEfFpPaA<( \t*]\)\@=" skip="@@" contained contains=qevEscape,qevFragment
syn region  qevPavMath     start="\$\$\=" end="\$\$\=" end="\%(@[dDeEfFpPaA<( \t*]\|@$\)\@=" skip="@@" contained contains=qevFragment,qevPavCommand,@qevDocCodes

" ------------------------------------------------------------ control codes
" Unknown codes first, so that every code defined after them wins.
syn match   qevBadCode     "@." contained
syn match   qevLimboBad    "@." contained
syn match   qevStray       "@[>)]" contained
syn match   qevEscape      "@@" contained
syn match   qevMark        "@[!?]" contained
syn match   qevCode        "@[=\\]" contained
syn match   qevOctHex      "@'[0-7]*" contained contains=qevOctHexCode
syn match   qevOctHex      "@\"[0-9A-F]*" contained contains=qevOctHexCode
syn match   qevOctHexCode  "@['\"]" contained
" Index entries: the text ends on its own line at "@>".
syn region  qevIndex       matchgroup=qevIndexCode start="@[\^.:]" end="@>" end="\%(@[^>]\)\@=" end="$" oneline contained
syn region  qevVerbatim    matchgroup=qevCode start="@=" end="@>" end="$" oneline contained
" Codes that documentation refuses (they belong to Pascal text).
syn match   qevDocError    "@[{}$&,|/#+;]" contained
syn match   qevDocError    "@[tT][^@]*\%(@>\)\=" contained
syn cluster qevDocCodes    contains=qevBadCode,qevStray,qevEscape,qevMark,qevCode,qevOctHex,qevIndex,qevDocError

syn match   qevLayout      "@[/#+;\\,|&$]" contained
syn match   qevPartCode    "@[dDeEfFpPaA]" contained
syn region  qevTypeset     matchgroup=qevCode start="@[tT]" end="@>" end="\%(@[^>]\)\@=" end="$" oneline contained contains=qevPavCommand
syn cluster qevCodeCodes   contains=qevBadCode,qevStray,qevEscape,qevMark,qevOctHex,qevIndex,qevVerbatim,qevLayout,qevPartCode,qevTypeset

" ------------------------------------------------------------------ Pascal
syn keyword qevKeyword     begin end if then else case of for to downto do while repeat until with goto asm xclause contained
syn keyword qevOperatorWord and or not in div mod contained
syn keyword qevDeclaration program procedure function unit interface implementation uses label const type var array file set record packed contained
syn keyword qevNil         nil contained
syn match   qevProcName    "\%(\<\%(procedure\|function\|program\|unit\)[ \t]\+\)\@<=\k\+" contained
syn match   qevNumber      "\<\d\+\%(\.\d\+\)\=\%([eE][-+]\=\d\+\)\=" contained
syn match   qevNumber      "\$\x\+" contained
syn match   qevOperator    ":=\|<>\|<=\|>=\|==\|\.\.\|[-+*/=<>^]" contained
syn match   qevString      "'[^']*\%('\|$\)" contained
syn match   qevString      "\"[^\"]*\%(\"\|$\)" contained
syn cluster qevPascalTokens contains=qevKeyword,qevOperatorWord,qevDeclaration,qevNil,qevProcName,qevNumber,qevOperator,qevString

" Pascal text between bars: in documentation, comments and module names.
syn region  qevFragment    matchgroup=qevFragmentBar start="|" end="|" end="\%(@[ \t*]\|@$\)\@=" contained contains=@qevPascalTokens,qevModName,@qevCodeCodes

" A braced comment is PaV text: it nests, a backslash escapes the next
" character, and any control code but "@@" ends it.
syn region  qevComment     start="{" end="}" end="\%(@\)\@=" skip="@@\|\\[^@]" contained contains=qevComment,qevFragment,qevPavCommand,qevEscape
" Meta-comments, left out of the compiled program.
syn region  qevMetaComment matchgroup=qevMetaDelim start="@{" start="(\*" end="@}" end="\*)" end="\%(@[ \t*]\|@$\)\@=" skip="@@" contained contains=qevModName,qevEscape,qevIndex

" Module names; "@>=" or "@>+=" after a name begins its code part.
syn region  qevModName     matchgroup=qevModDelim start="@[<(]" end="@>\%([ \t]*+*=\)\=" end="\%(@[ \t*]\)\@=" contained contains=qevModAbbrev,qevModAt,qevFragment,qevPavCommand
syn match   qevModAt       "@[^> \t*]" contained
syn match   qevModAbbrev   "\.\.\.\%(@>\)\@=" contained

syn cluster qevPascal      contains=@qevPascalTokens,qevModName,qevComment,qevMetaComment,@qevCodeCodes

" ------------------------------------------------------------ the parts
" Each part ends where the next one begins; "@@" never ends one.
let s:part_end = 'end="\%(@[dDeEfFpPaA<( \t*]\|@$\)\@="'
let s:module_end = 'end="\%(@[ \t*]\|@$\)\@="'

exe 'syn region qevDoc matchgroup=qevModuleStart start="@\%([ \t]\|$\)" ' . s:part_end . ' skip="@@" contains=qevFragment,@qevDocCodes,qevPavCommand,qevPavComment,qevPavMath,qevPavGroup'
exe 'syn region qevDoc matchgroup=qevStarStart start="@\*" ' . s:part_end . ' skip="@@" contains=qevTitle,qevFragment,@qevDocCodes,qevPavCommand,qevPavComment,qevPavMath,qevPavGroup'
syn match   qevTitle       "\%(@\*[ \t]*\)\@<=[^ \t.@|][^.@|]*\." contained

exe 'syn region qevDefinition matchgroup=qevPartCode start="@[dDeE]" ' . s:part_end . ' skip="@@" contains=qevMacroName,@qevPascal'
syn match   qevMacroName   "\%(@[dDeE][ \t]*\)\@<=\k\+" contained
exe 'syn region qevFormat matchgroup=qevPartCode start="@[fF]" ' . s:part_end . ' skip="@@" contains=qevFormatName,@qevPascal'
syn match   qevFormatName  "\%(@[fF][ \t]*\)\@<=\k\+" contained
syn match   qevFormatName  "\%(@[fF][ \t]*\k\+[ \t]*==[ \t]*\)\@<=\k\+" contained

exe 'syn region qevCodePart matchgroup=qevPartCode start="@[pPaA]" ' . s:module_end . ' skip="@@" contains=@qevPascal'
exe 'syn region qevCodePart start="\%(@[<(]\)\@=" ' . s:module_end . ' skip="@@" contains=@qevPascal'

if s:change_file
  " A change file: groups "@x" (lines to replace), "@y" (what replaces them),
  " "@z"; everything outside the groups is commentary. A group cuts every
  " region that runs to its end.
  syn region qevChangeGroup matchgroup=qevChangeMark start="^@[xXyY].*$" end="^\ze@[xXyYzZ]" keepend contains=qevDoc,qevDefinition,qevFormat,qevCodePart,@qevPascal
  syn region qevCommentary matchgroup=qevChangeMark start="^@[zZ].*$" end="^\ze@[xXyYzZ]"
  syn region qevCommentary start="\%^\%(@[xXyYzZ]\)\@!" end="^\ze@[xXyYzZ]"
  syn sync fromstart
else
  " The limbo: PaV text before the first module, where "@" must be doubled
  " ("@z" is dropped); a bar is only text here.
  syn region qevLimbo start="\%^\%(@\%([ \t*]\|$\)\)\@!" end="\%(@[ \t*]\|@$\)\@=" skip="@@" contains=qevLimboBad,qevEscape,qevLimboDrop,qevLimboComment,qevPavCommand,qevPavMath,qevPavGroup
  syn match  qevLimboDrop    "@[zZ]" contained
  syn region qevLimboComment start="%" end="$" end="\%(@[ \t*]\)\@=" skip="@@" contained contains=qevEscape
  " Redrawing far into a large source starts at the nearest module that
  " begins a line, at least fifty lines back: its documentation follows.
  " (Near the start the whole text is read, the limbo with it.)
  syn sync match qevSyncModule grouphere qevDoc "^@\%([ \t*]\|$\)"
  syn sync minlines=50
endif

hi def link qevModuleStart  PreProc
hi def link qevStarStart    Title
hi def link qevTitle        Title
hi def link qevPartCode     PreProc
hi def link qevMacroName    Function
hi def link qevFormatName   Type
hi def link qevModName      Identifier
hi def link qevModDelim     PreProc
hi def link qevModAt        SpecialChar
hi def link qevModAbbrev    Special
hi def link qevPavCommand   Special
hi def link qevPavGroup     Delimiter
hi def link qevPavComment   Comment
hi def link qevPavMath      String
hi def link qevFragmentBar  Delimiter
hi def link qevKeyword      Keyword
hi def link qevOperatorWord Operator
hi def link qevDeclaration  Type
hi def link qevNil          Constant
hi def link qevProcName     Function
hi def link qevNumber       Number
hi def link qevOperator     Operator
hi def link qevString       String
hi def link qevComment      Comment
hi def link qevMetaComment  Comment
hi def link qevMetaDelim    Special
hi def link qevBadCode      Error
hi def link qevStray        Error
hi def link qevDocError     Error
hi def link qevEscape       SpecialChar
hi def link qevMark         PreProc
hi def link qevCode         PreProc
hi def link qevOctHex       Number
hi def link qevOctHexCode   PreProc
hi def link qevIndexCode    PreProc
hi def link qevIndex        Underlined
hi def link qevVerbatim     String
hi def link qevLayout       PreProc
hi def link qevTypeset      String
hi def link qevLimboBad     Error
hi def link qevLimboDrop    Comment
hi def link qevLimboComment Comment
hi def link qevChangeMark   Title
hi def link qevCommentary   Comment

let b:current_syntax = 'qev'
let &cpo = s:cpo_save
unlet s:cpo_save
