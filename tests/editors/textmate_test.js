// The TextMate grammars of editors/vscode/syntaxes, run by vscode-textmate
// (the library VS Code itself uses) on a table of small sources: for each
// row, every token that covers the chosen text must carry exactly the scopes
// given (below the grammar's own scope). Then the bundled examples: every
// line that starts a module or a part must start with its keyword, which
// fails as soon as some region runs past where it should have ended. And
// the VS Code extension's manifest against the grammars.
//
//   node textmate_test.js SYNTAXES_DIR EXAMPLES_DIR   (NODE_PATH: the two libraries)
'use strict';
const fs = require('fs');
const path = require('path');
const vsctm = require('vscode-textmate');
const oniguruma = require('vscode-oniguruma');

const [syntaxes, examples] = process.argv.slice(2);
const files = {
  'source.qev': path.join(syntaxes, 'qev.tmLanguage.json'),
  'source.qev.change': path.join(syntaxes, 'qev-change.tmLanguage.json'),
};

const D = 'meta.module.documentation.qev';
const C = 'meta.code.qev';
const M = 'meta.definition.macro.qev';
const F = 'meta.definition.format.qev';
const L = 'meta.limbo.qev';
const P = 'meta.embedded.pascal.qev';
const N = 'meta.module-name.qev';
const NAME = 'entity.name.section.module.qev';
const OLD = 'meta.change.replaced.qev';
const NEW = 'meta.change.replacement.qev';
const COMMENTARY = 'comment.block.commentary.qev';

// [source, text to look at (or [text, occurrence from 1]), scopes]
const QEV = [
  // limbo: PaV; bars are text; only @@ and @z are allowed codes
  ['\\def\\x{y}\n@ a', '\\def', `${L} support.function.pav`],
  ['\\def\\x{y}\n@ a', '{', `${L} punctuation.section.group.pav`],
  ['x |y| z\n@ a', 'y', L],
  ['a@@b\n@ x', '@@', `${L} constant.character.escape.qev`],
  ['a @x b\n@ x', '@x', `${L} invalid.illegal.control-code.qev`],
  ['a @z b\n@ x', '@z', `${L} comment.other.dropped.qev`],
  ['% note @ begins', 'note', `${L} comment.line.percentage.pav`],
  ['% note @ begins', 'begins', D],

  // module heads
  ['@* Введение. Текст', '@*', `${D} keyword.control.module.starred.qev`],
  ['@* Введение. Текст', 'Введение.', `${D} entity.name.section.qev markup.heading.qev`],
  ['@* Введение. Текст', 'Текст', D],
  ['@ Текст', '@', `${D} keyword.control.module.qev`],
  ['x\n@\nтекст', '@', `${D} keyword.control.module.qev`],
  ['x\n@\nтекст', 'текст', D],

  // documentation: PaV, Pascal between bars, the codes it allows and refuses
  ['@ см. |x := 1| далее', '|', `${D} ${P} punctuation.definition.pascal.begin.qev`],
  ['@ см. |x := 1| далее', ':=', `${D} ${P} keyword.operator.pascal`],
  ['@ см. |x := 1| далее', '1', `${D} ${P} constant.numeric.pascal`],
  ['@ см. |x := 1| далее', 'далее', D],
  ['@ для \\TP\\ 7.0 и $x^2$', '\\TP', `${D} support.function.pav`],
  ['@ для \\TP\\ 7.0 и $x^2$', '\\ ', `${D} support.function.pav`],
  ['@ для \\TP\\ 7.0 и $x^2$', '7.0', D],
  ['@ для \\TP\\ 7.0 и $x^2$', 'x^2', `${D} string.other.math.pav`],
  ['@ a % b |c|', 'b', `${D} comment.line.percentage.pav`],
  ['@ a % b |c|', 'c', `${D} comment.line.percentage.pav ${P}`],
  ['@ a @^хеш@> b', '@^', `${D} keyword.other.index.qev`],
  ['@ a @^хеш@> b', 'хеш', `${D} string.unquoted.index.roman.qev`],
  ['@ a @^хеш@> b', '@>', `${D} keyword.other.index.qev`],
  ['@ a @.WRITE@> @:x}{y@>', 'WRITE', `${D} string.unquoted.index.typewriter.qev`],
  ['@ a @.WRITE@> @:x}{y@>', 'x}{y', `${D} string.unquoted.index.user.qev`],
  ['@ a @/ b', '@/', `${D} invalid.illegal.control-code.qev`],
  ['@ a @{ b', '@{', `${D} invalid.illegal.control-code.qev`],
  ['@ a @tx@> b', '@tx@>', `${D} invalid.illegal.typeset-string.qev`],
  ['@ a@@d b', '@@', `${D} constant.character.escape.qev`],
  ['@ a@@d b', 'd b', D],
  ['@ a @> b', '@>', `${D} invalid.illegal.stray.qev`],
  ['@ a @! b', '@!', `${D} keyword.other.index-mark.qev`],
  ["@ a @'17 @\"7F", '17', `${D} constant.numeric.octal.qev`],
  ["@ a @'17 @\"7F", '7F', `${D} constant.numeric.hex.qev`],

  // definitions
  ['@ x\n@d макс == 1500 {сколько}', '@d', `${M} keyword.control.definition.qev`],
  ['@ x\n@d макс == 1500 {сколько}', 'макс', `${M} entity.name.function.macro.qev`],
  ['@ x\n@d макс == 1500 {сколько}', '==', `${M} keyword.operator.definition.qev`],
  ['@ x\n@d макс == 1500 {сколько}', '1500', `${M} constant.numeric.pascal`],
  ['@ x\n@d макс == 1500 {сколько}', 'сколько', `${M} comment.block.pascal`],
  ['@ x\n@d n = 5', '=', `${M} keyword.operator.definition.qev`],
  ['@ x\n@f loop == xclause', '@f', `${F} keyword.control.format.qev`],
  ['@ x\n@f loop == xclause', 'loop', `${F} entity.name.type.format.qev`],
  ['@ x\n@f loop == xclause', 'xclause', `${F} entity.name.type.format.qev`],
  ['@ x\n@d a == 1\n@p begin end.', '@p', `${C} keyword.control.code.qev`],
  ['@ x\n@d a == 1\n@p begin end.', 'begin', `${C} keyword.control.pascal`],
  ['@ x\n@d a == 1 @<Имя@>=\nbegin', 'Имя', `${C} ${N} ${NAME}`],
  ['@ x\n@d a == 1 @<Имя@>=\nbegin', '@>', `${C} ${N} punctuation.definition.module-name.end.qev`],
  ['@ x\n@d a == 1 @<Имя@>=\nbegin', 'begin', `${C} keyword.control.pascal`],

  // Pascal in a code part
  ["@ x\n@p\nif a<>b then x:='str' else y:=\"s\";", 'if', `${C} keyword.control.pascal`],
  ["@ x\n@p\nif a<>b then x:='str' else y:=\"s\";", '<>', `${C} keyword.operator.pascal`],
  ["@ x\n@p\nif a<>b then x:='str' else y:=\"s\";", "'str'", `${C} string.quoted.single.pascal`],
  ["@ x\n@p\nif a<>b then x:='str' else y:=\"s\";", '"s"', `${C} string.quoted.double.pascal`],
  ["@ x\n@p s := 'abc\nbegin", "'abc", `${C} string.quoted.single.pascal`],
  ["@ x\n@p s := 'abc\nbegin", 'begin', `${C} keyword.control.pascal`],
  ['@ x\n@p Begin begin', 'Begin', C],
  ['@ x\n@p Begin begin', 'begin', `${C} keyword.control.pascal`],
  ['@ x\n@p endless begin_x слово', 'endless', C],
  ['@ x\n@p endless begin_x слово', 'begin_x', C],
  ['@ x\n@p a div b and c', 'div', `${C} keyword.operator.word.pascal`],
  ['@ x\n@p a div b and c', 'and', `${C} keyword.operator.word.pascal`],
  ['@ x\n@p var p: record end; q := nil', 'var', `${C} storage.type.pascal`],
  ['@ x\n@p var p: record end; q := nil', 'record', `${C} storage.type.pascal`],
  ['@ x\n@p var p: record end; q := nil', 'nil', `${C} constant.language.nil.pascal`],
  ['@ x\n@p procedure Очистить;', 'procedure', `${C} storage.type.pascal`],
  ['@ x\n@p procedure Очистить;', 'Очистить', `${C} entity.name.function.pascal`],
  ['@ x\n@p x1 := 2.5E3; 1..10 $FF', 'x1', C],
  ['@ x\n@p x1 := 2.5E3; 1..10 $FF', '2.5E3', `${C} constant.numeric.pascal`],
  ['@ x\n@p x1 := 2.5E3; 1..10 $FF', '10', `${C} constant.numeric.pascal`],
  ['@ x\n@p x1 := 2.5E3; 1..10 $FF', '..', `${C} keyword.operator.pascal`],
  ['@ x\n@p x1 := 2.5E3; 1..10 $FF', '$FF', `${C} constant.numeric.hex.pascal`],

  // comments: PaV text that nests, with Pascal between bars and escapes
  ['@ x\n@p a {см. |p^.next| и {вложенный} \\} конец} b', 'см.', `${C} comment.block.pascal`],
  ['@ x\n@p a {см. |p^.next| и {вложенный} \\} конец} b', 'next', `${C} comment.block.pascal ${P}`],
  ['@ x\n@p a {см. |p^.next| и {вложенный} \\} конец} b', 'вложенный', `${C} comment.block.pascal`],
  ['@ x\n@p a {см. |p^.next| и {вложенный} \\} конец} b', '\\}', `${C} comment.block.pascal constant.character.escape.pav`],
  ['@ x\n@p a {см. |p^.next| и {вложенный} \\} конец} b', 'конец', `${C} comment.block.pascal`],
  ['@ x\n@p a {см. |p^.next| и {вложенный} \\} конец} b', 'b', C],
  ['@ x\n@p a {текст @<Имя@> b', 'текст', `${C} comment.block.pascal`],
  ['@ x\n@p a {текст @<Имя@> b', 'Имя', `${C} ${N} ${NAME}`],
  ['@ x\n@p a {текст @<Имя@> b', 'b', C],
  ['@ x\n@p a {текст\n@ новый', 'новый', D],
  // meta-comments
  ['@ x\n@p a @{ b := c @} d (* e *) f', '@{', `${C} punctuation.definition.comment.begin.qev`],
  ['@ x\n@p a @{ b := c @} d (* e *) f', ':=', `${C} comment.block.meta.qev`],
  ['@ x\n@p a @{ b := c @} d (* e *) f', 'd', C],
  ['@ x\n@p a @{ b := c @} d (* e *) f', 'e', `${C} comment.block.meta.qev`],
  ['@ x\n@p a @{ b := c @} d (* e *) f', '*)', `${C} punctuation.definition.comment.end.qev`],
  ['@ x\n@p a @{ b := c @} d (* e *) f', 'f', C],

  // control codes in code
  ['@ x\n@p a@/b@;c@$d@\\', '@/', `${C} keyword.other.layout.qev`],
  ['@ x\n@p a@/b@;c@$d@\\', '@;', `${C} keyword.other.layout.qev`],
  ['@ x\n@p a@/b@;c@$d@\\', '@$', `${C} keyword.other.layout.qev`],
  ['@ x\n@p a@/b@;c@$d@\\', '@\\', `${C} keyword.other.layout.qev`],
  ['@ x\n@p a @t\\quad@> b', '@t', `${C} keyword.other.typeset-string.qev`],
  ['@ x\n@p a @t\\quad@> b', '\\quad', `${C} string.unquoted.typeset.pav.qev support.function.pav`],
  ['@ x\n@p a @t\\quad@> b', 'b', C],
  ['@ x\n@p @=mov ax@> b', 'mov ax', `${C} string.unquoted.verbatim.qev`],
  ['@ x\n@p a @!b @?c', '@!', `${C} keyword.other.index-mark.qev`],
  ['@ x\n@p a @X b', '@X', `${C} invalid.illegal.control-code.qev`],
  ['@ x\n@p a @) b', '@)', `${C} invalid.illegal.stray.qev`],

  // module names: references, definitions, abbreviations, Pascal inside
  ['@ x\n@p @<Процедуры |x| модуля...@>;', 'Процедуры', `${C} ${N} ${NAME}`],
  ['@ x\n@p @<Процедуры |x| модуля...@>;', ['x', 2], `${C} ${N} ${NAME} ${P}`],
  ['@ x\n@p @<Процедуры |x| модуля...@>;', '...', `${C} ${N} ${NAME} keyword.operator.abbreviation.qev`],
  ['@ x\n@p @<Процедуры |x| модуля...@>;', ';', C],
  ['@ x\n@<Типы@>+=\nvar', '+=', `${C} ${N} keyword.operator.definition.qev`],
  ['@ x\n@<Типы@>+=\nvar', 'var', `${C} storage.type.pascal`],
  ['@ x\n@p @<Длинное\nимя@> begin', 'имя', `${C} ${N} ${NAME}`],
  ['@ x\n@p @<Длинное\nимя@> begin', 'begin', `${C} keyword.control.pascal`],
  ['@ текст @<Имя@>=\nbegin', 'Имя', `${C} ${N} ${NAME}`],
  ['@ x\n@(Код@>=\nmov', 'Код', `${C} ${N} ${NAME}`],
  ['@ x\n@p begin\n@* Next. text', 'text', D],
];

const CHANGE = [
  ['заметка\n@x\n  a := 1;\n@y\n  a := 2; {новое}\n@z\nпосле', 'заметка', COMMENTARY],
  ['заметка\n@x\n  a := 1;\n@y\n  a := 2; {новое}\n@z\nпосле', '@x', `${OLD} keyword.control.change.qev`],
  ['заметка\n@x\n  a := 1;\n@y\n  a := 2; {новое}\n@z\nпосле', ':=', `${OLD} keyword.operator.pascal`],
  ['заметка\n@x\n  a := 1;\n@y\n  a := 2; {новое}\n@z\nпосле', 'новое', `${NEW} comment.block.pascal`],
  ['заметка\n@x\n  a := 1;\n@y\n  a := 2; {новое}\n@z\nпосле', '@z', 'keyword.control.change.qev'],
  ['заметка\n@x\n  a := 1;\n@y\n  a := 2; {новое}\n@z\nпосле', 'после', COMMENTARY],
  ['@x\na {b\n@y\nbegin\n@z', 'begin', `${NEW} keyword.control.pascal`],
  ['@X\n@ Текст |x|\n@Y\n@* Часть. Новый\n@Z', 'Текст', `${OLD} ${D}`],
  ['@X\n@ Текст |x|\n@Y\n@* Часть. Новый\n@Z', '@Y', `${NEW} keyword.control.change.qev`],
  ['@X\n@ Текст |x|\n@Y\n@* Часть. Новый\n@Z', 'Новый', `${NEW} ${D}`],
];

function tokenize(grammar, text) {
  let stack = vsctm.INITIAL;
  return text.split('\n').map((line) => {
    const r = grammar.tokenizeLine(line, stack);
    if (r.stoppedEarly) throw new Error(`tokenizing stopped early on: ${line}`);
    stack = r.ruleStack;
    return r.tokens;
  });
}

// The place (line, column) of the n-th occurrence of a text in a source.
function place(source, text, n) {
  let at = -1;
  for (let i = 0; i < n; i++) {
    at = source.indexOf(text, at + 1);
    if (at < 0) return null;
  }
  const before = source.slice(0, at).split('\n');
  return { line: before.length - 1, column: before[before.length - 1].length };
}

function checkRow(grammar, root, [source, what, want]) {
  const [text, n] = Array.isArray(what) ? what : [what, 1];
  const at = place(source, text, n);
  if (!at) return `"${text}" is not in the source`;
  const tokens = tokenize(grammar, source)[at.line];
  const end = at.column + text.length;
  const got = new Set();
  for (const t of tokens) {
    if (t.endIndex > at.column && t.startIndex < end) {
      got.add(t.scopes.filter((s, i) => !(i === 0 && s === root)).join(' '));
    }
  }
  const wanted = want.split(' ').join(' ');
  if (got.size === 1 && got.has(wanted)) return null;
  return `want ${wanted}\n      got  ${[...got].join(' | ') || '(no token)'}`;
}

// Each line of an example that starts with one of the prefixes must start
// with a token carrying the scope.
function checkStarts(grammar, file, text, starts) {
  const failures = [];
  const lines = text.split('\n');
  const tokens = tokenize(grammar, text);
  lines.forEach((line, i) => {
    for (const [re, scope] of starts) {
      if (re.test(line) && !tokens[i][0].scopes.includes(scope)) {
        failures.push(`${file}:${i + 1}: "${line.slice(0, 40)}" does not start with ${scope}: ${tokens[i][0].scopes.join(' ')}`);
      }
    }
  });
  return failures;
}

// The extension folder: what package.json contributes exists and agrees
// with the grammars, and extension.js serves the languages it declares.
function checkExtension(folder) {
  const problems = [];
  const read = (file) => JSON.parse(fs.readFileSync(path.join(folder, file), 'utf8'));
  const manifest = read('package.json');
  const languages = manifest.contributes.languages;
  for (const language of languages) {
    try { read(language.configuration); } catch (e) { problems.push(`${language.id}: ${language.configuration}: ${e.message}`); }
  }
  for (const entry of manifest.contributes.grammars) {
    const language = languages.find((l) => l.id === entry.language);
    let grammar;
    try { grammar = read(entry.path); } catch (e) { problems.push(`${entry.path}: ${e.message}`); continue; }
    if (!language) problems.push(`${entry.path}: no language ${entry.language} contributed`);
    if (grammar.scopeName !== entry.scopeName) problems.push(`${entry.path}: scope ${grammar.scopeName}, package.json says ${entry.scopeName}`);
    const extensions = (grammar.fileTypes || []).map((t) => `.${t}`).sort().join(' ');
    if (language && extensions !== [...language.extensions].sort().join(' ')) {
      problems.push(`${entry.path}: file types ${extensions}, the language ${language.id} has ${language.extensions.join(' ')}`);
    }
  }
  const served = [...fs.readFileSync(path.join(folder, manifest.main), 'utf8').matchAll(/language: '([^']+)'/g)].map((m) => m[1]);
  if (served.sort().join(' ') !== languages.map((l) => l.id).sort().join(' ')) {
    problems.push(`${manifest.main} starts the server for ${served.join(' ')}, package.json contributes ${languages.map((l) => l.id).join(' ')}`);
  }
  return problems;
}

async function main() {
  const wasm = fs.readFileSync(path.join(path.dirname(require.resolve('vscode-oniguruma')), 'onig.wasm'));
  await oniguruma.loadWASM(wasm.buffer);
  const registry = new vsctm.Registry({
    onigLib: Promise.resolve({
      createOnigScanner: (patterns) => new oniguruma.OnigScanner(patterns),
      createOnigString: (s) => new oniguruma.OnigString(s),
    }),
    loadGrammar: async (scopeName) => {
      const file = files[scopeName];
      return file ? vsctm.parseRawGrammar(fs.readFileSync(file, 'utf8'), file) : null;
    },
  });
  let failed = 0;
  let checked = 0;
  for (const [root, rows] of [['source.qev', QEV], ['source.qev.change', CHANGE]]) {
    const grammar = await registry.loadGrammar(root);
    for (const row of rows) {
      const problem = checkRow(grammar, root, row);
      checked++;
      if (problem) {
        failed++;
        console.log(`FAIL ${root}: ${JSON.stringify(row[0])} at ${JSON.stringify(row[1])}\n      ${problem}`);
      }
    }
  }

  // The bundled examples: demo.qev and demo.chg are in code page 866.
  const decode = (file) => {
    const bytes = fs.readFileSync(path.join(examples, file));
    const utf8 = new TextDecoder('utf-8', { fatal: true });
    try { return utf8.decode(bytes); } catch { return new TextDecoder('ibm866').decode(bytes); }
  };
  const qev = await registry.loadGrammar('source.qev');
  const change = await registry.loadGrammar('source.qev.change');
  const qevStarts = [
    [/^@ /, 'keyword.control.module.qev'], [/^@\*/, 'keyword.control.module.starred.qev'],
    [/^@[dD]/, 'keyword.control.definition.qev'], [/^@[pP]/, 'keyword.control.code.qev'],
    [/^@<.*@>\+?=/, 'meta.code.qev'],
  ];
  const problems = [];
  for (const file of fs.readdirSync(examples).filter((f) => f.endsWith('.qev')).sort()) {
    problems.push(...checkStarts(qev, file, decode(file), qevStarts));
  }
  for (const file of fs.readdirSync(examples).filter((f) => f.endsWith('.chg')).sort()) {
    problems.push(...checkStarts(change, file, decode(file), [[/^@[xXyYzZ]/, 'keyword.control.change.qev']]));
  }
  problems.push(...checkExtension(path.dirname(syntaxes)));
  for (const p of problems) console.log(`FAIL ${p}`);
  if (failed || problems.length) {
    console.log(`${failed} of ${checked} scope checks failed; ${problems.length} example lines wrong`);
    process.exit(1);
  }
  console.log(`all scope checks pass; the examples' module and part lines start as they should; the extension's manifest agrees with the grammars`);
}

main().catch((e) => { console.log(`FAIL: ${e.stack || e}`); process.exit(1); });
