-- SPDX-License-Identifier: MIT
-- Neovim's built-in client against asmfilter-lsp: opens a file of the tree,
-- waits for its diagnostics and writes them as LINE|SEVERITY|MESSAGE, one a
-- line, lines counted from 1 as the editor shows them.
--   nvim --headless -u NONE -c "luafile neovim.lua", with
--   the environment: ASMFILTER_LSP (the server), ASMFILTER_SETUP (the
--   shipped editors/lsp/neovim.lua, which starts it), ASMFILTER_ROOT (the
--   tree), ASMFILTER_FILE (the file to open), ASMFILTER_OUT (where to
--   write), and ASMFILTER_BUILD (the build's command, words split at blanks).
local root = os.getenv('ASMFILTER_ROOT')
local out = os.getenv('ASMFILTER_OUT')
local build = {}
for word in string.gmatch(os.getenv('ASMFILTER_BUILD'), '%S+') do
	table.insert(build, word)
end

local function finish(lines, status)
	vim.fn.writefile(lines, out)
	vim.cmd((status == 0 and 'qall!') or 'cquit!')
end

-- The shipped set-up, as a user sources it.
vim.g.asmfilter_lsp = os.getenv('ASMFILTER_LSP')
vim.g.asmfilter_build = build
dofile(os.getenv('ASMFILTER_SETUP'))
vim.cmd('cd ' .. vim.fn.fnameescape(root))
vim.cmd('edit ' .. vim.fn.fnameescape(root .. '/' .. os.getenv('ASMFILTER_FILE')))
vim.cmd('setfiletype asm')
local buffer = vim.api.nvim_get_current_buf()
local attached = vim.wait(10000, function()
	return #vim.lsp.buf_get_clients(buffer) > 0
end, 50)
if not attached then
	finish({ 'no client attached to the buffer' }, 1)
end
local seen = vim.wait(20000, function()
	return #vim.diagnostic.get(buffer) > 0
end, 50)
if not seen then
	finish({ 'no diagnostics came' }, 1)
end
local names = { [vim.diagnostic.severity.ERROR] = 'error', [vim.diagnostic.severity.WARN] = 'warning',
	[vim.diagnostic.severity.INFO] = 'info', [vim.diagnostic.severity.HINT] = 'hint' }
local lines = {}
local diagnostics = vim.diagnostic.get(buffer)
table.sort(diagnostics, function(a, b)
	return a.lnum < b.lnum or (a.lnum == b.lnum and a.message < b.message)
end)
for _, d in ipairs(diagnostics) do
	table.insert(lines, string.format('%d|%s|%s', d.lnum + 1, names[d.severity], d.message))
end
vim.lsp.stop_client(vim.lsp.get_active_clients())
vim.wait(3000, function()
	return #vim.lsp.get_active_clients() == 0
end, 50)
finish(lines, 0)
