-- Neovim's own LSP client against rivizi-lsp: opens fixtures/planted.qev
-- (a copy in a scratch folder), waits for the diagnostics and asks for
-- definitions, references, hovers, completions, the outline and renames,
-- comparing each answer with what the source says.  Ends Neovim with
-- status 0 when everything matched, 1 otherwise (each mismatch printed).
local server, source = _G.RIVIZI_LSP, _G.RIVIZI_SOURCE
local failures = 0
local function check(what, got, want)
  if vim.deep_equal(got, want) then return end
  failures = failures + 1
  io.stdout:write('MISMATCH ' .. what .. '\n  got:  ' .. vim.inspect(got) .. '\n  want: ' .. vim.inspect(want) .. '\n')
end
local function finish()
  io.stdout:write(failures == 0 and 'neovim: all answers as expected\n' or ('neovim: ' .. failures .. ' mismatches\n'))
  vim.cmd(failures == 0 and 'qall!' or 'cquit!')
end

vim.cmd('edit ' .. vim.fn.fnameescape(source))
local buf = vim.api.nvim_get_current_buf()
local client = vim.lsp.start_client({ cmd = { server }, root_dir = vim.fn.fnamemodify(source, ':h') })
vim.wait(10000, function()
  local c = vim.lsp.get_client_by_id(client)
  return c ~= nil and c.initialized
end, 10)
vim.lsp.buf_attach_client(buf, client)
local uri = vim.uri_from_bufnr(buf)

-- Diagnostics: the stray "@>" (both programs say it; shown once), the
-- module name never defined (an error of rivizi-pas, a warning of rivizi).
vim.wait(10000, function() return #vim.diagnostic.get(buf) >= 3 end, 20)
local diagnostics = {}
for _, d in ipairs(vim.diagnostic.get(buf)) do
  -- Neovim keeps byte columns; the expectations count characters.
  local line = vim.api.nvim_buf_get_lines(buf, d.lnum, d.lnum + 1, false)[1]
  table.insert(diagnostics, { d.lnum, vim.str_utfindex(line, d.col), vim.str_utfindex(line, d.end_col), d.severity, d.message })
end
table.sort(diagnostics, function(a, b) return vim.inspect(a) < vim.inspect(b) end)
check('diagnostics', diagnostics, {
  { 12, 18, 19, 1, 'Раздел нигде не определён: <Нет такого>' },
  { 12, 18, 19, 2, 'Нигде не определён: <Нет такого>' },
  { 13, 19, 20, 1, 'Лишняя @>' },
})

local function ask(method, line, character, extra)
  local params = { textDocument = { uri = uri }, position = { line = line, character = character } }
  for k, v in pairs(extra or {}) do params[k] = v end
  local answers = vim.lsp.buf_request_sync(buf, method, params, 10000) or {}
  local a = answers[client] or {}
  return a.result, a.error
end
local function spans(locations)
  local out = {}
  for _, l in ipairs(locations or {}) do
    local r = l.range
    table.insert(out, { r.start.line, r.start.character, r['end'].line, r['end'].character })
  end
  table.sort(out, function(a, b) return a[1] < b[1] or (a[1] == b[1] and a[2] < b[2]) end)
  return out
end

-- Definitions: a module name (its two defining modules, one of them
-- written abbreviated), a macro, an identifier the index marks defined.
check('definition of a module name', spans(ask('textDocument/definition', 6, 10)), { { 11, 0, 11, 16 }, { 14, 0, 14, 14 } })
check('definition of a macro', spans(ask('textDocument/definition', 12, 6)), { { 3, 3, 3, 8 } })
check('definition of an identifier', spans(ask('textDocument/definition', 15, 0)), { { 9, 6, 9, 7 } })
-- References: every use and definition of the name, of the identifier
-- (in code and between "|" in the documentation).
check('references of a module name', spans(ask('textDocument/references', 14, 3, { context = { includeDeclaration = true } })),
  { { 6, 6, 6, 22 }, { 11, 0, 11, 16 }, { 14, 0, 14, 14 } })
check('references of an identifier', spans(ask('textDocument/references', 9, 6, { context = { includeDeclaration = true } })),
  { { 7, 23, 7, 24 }, { 9, 6, 9, 7 }, { 12, 0, 12, 1 }, { 15, 0, 15, 1 }, { 15, 5, 15, 6 } })

-- Hovers: the module name's full name, modules and documentation; the
-- numeric macro's definition and value.
local hover = ask('textDocument/hover', 14, 4)
check('hover on a module name', hover and hover.contents.value,
  '**@<Главный цикл@>**\n\nРазделы 3, 4.\n\nЦикл. Здесь крутится цикл.')
hover = ask('textDocument/hover', 12, 12)
check('hover on a numeric macro', hover and hover.contents.value,
  '**size**\n```\n@d size=10\n```\n\nЗначение: 10.\n\nОпределён в разделе 1.')

-- The outline: the two parts and the modules under them.
local function outline(symbols)
  local out = {}
  for _, s in ipairs(symbols or {}) do
    table.insert(out, { s.name, s.range.start.line, outline(s.children) })
  end
  return out
end
check('document symbols', outline(ask('textDocument/documentSymbol', 0, 0)),
  { { 'Начало', 1, { { 'Глобальные переменные', 7, {} } } }, { 'Цикл', 10, { { 'Главный цикл', 13, {} } } } })

-- Completion, in a line typed at the end: module names after "@<", control
-- codes after "@".
vim.api.nvim_buf_set_lines(buf, -1, -1, false, { '@<Гла', '@' })
local function labels(result, detail_of)
  local out = {}
  for _, item in ipairs((result or {}).items or result or {}) do
    if detail_of == nil then table.insert(out, item.label)
    elseif item.label == detail_of then table.insert(out, item.detail) end
  end
  table.sort(out)
  return out
end
local completion = ask('textDocument/completion', 16, 5)
check('completion of a module name', labels(completion), { 'Главный цикл' })
check('its text', completion and completion.items[1].textEdit.newText, 'Главный цикл@>')
completion = ask('textDocument/completion', 17, 1)
check('completion of a control code', labels(completion, '@d'), { 'определение макроса' })
vim.api.nvim_buf_set_lines(buf, 16, -1, false, {})

-- Rename: every use, the abbreviated definition written out.
local function rename(line, character, name)
  local edit = ask('textDocument/rename', line, character, { newName = name })
  if edit then vim.lsp.util.apply_workspace_edit(edit, 'utf-16') end
end
local _, refused = ask('textDocument/rename', 5, 4, { newName = 'Главный цикл' })
check('a rename that would merge two module names', refused and refused.message,
  'переименование невозможно: раздел с именем <Главный цикл> уже есть: переименование слило бы два раздела')
rename(5, 4, 'Общие переменные')
rename(6, 8, 'Основной цикл')
check('the source renamed', vim.api.nvim_buf_get_lines(buf, 5, 15, false), {
  '@<Общие переменные@>@/', 'begin @<Основной цикл@> end.', '@ Переменные. Счётчик |n|.',
  '@<Общие переменные@>=', 'var @!n: integer;', '@* Цикл. Здесь крутится цикл.', '@<Основной цикл@>=',
  'n := twice(size); @<Нет такого@>', '@ Ещё. Лишний код @> тут.', '@<Основной цикл@>=',
})
finish()
