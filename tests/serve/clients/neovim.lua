-- SPDX-License-Identifier: MIT
-- Neovim's built-in client against asmfilter-lsp, set up by the shipped
-- editors/lsp/neovim.lua from the init file as a user does: opens a file of
-- the project (whose file type the set-up gives), waits for the first build
-- to end (its progress) and writes what it shows, one a line:
--   filetype|TYPE                   the buffer's file type
--   LINE|SEVERITY|MESSAGE           each diagnostic of the buffer, lines from 1
--   range|LINE|COL|END_COL          the columns of each that covers a part of
--                                   its line, not the whole line
--   hover|TEXT                      the lines of vim.lsp.buf.hover()'s window
--                                   on the first such part
--   message|TEXT                    each error message shown (its first line)
--   saved                           then, when ASMFILTER_EDIT is not empty: the
--                                   lines holding that text are deleted, the
--                                   buffer saved, and what the build that
--                                   follows shows as above
--   stderr|LINE                     what the server wrote to standard error
--                                   (Neovim's log calls it an error)
--   nvim --headless -u init.lua -c "luafile neovim.lua", with the
-- environment: ASMFILTER_FILE (the file to open, from the current folder, the
-- project), ASMFILTER_OUT (where to write), ASMFILTER_EDIT (optional).
local out = os.getenv('ASMFILTER_OUT')
local edit = os.getenv('ASMFILTER_EDIT') ~= '' and os.getenv('ASMFILTER_EDIT') or nil
local lines = {}

local function finish(status)
	vim.fn.writefile(lines, out)
	vim.cmd((status == 0 and 'qall!') or 'cquit!')
end

-- Error messages as the client shows them, and the builds' ends.
local shown = {}
local notify = vim.notify
vim.notify = function(message, level, ...)
	if level == vim.log.levels.ERROR then
		table.insert(shown, message)
	end
	return notify(message, level, ...)
end
local ended = 0
local progress = vim.lsp.handlers['$/progress']
vim.lsp.handlers['$/progress'] = function(err, result, ctx, config)
	if result and result.value and result.value.kind == 'end' then
		ended = ended + 1
	end
	return progress(err, result, ctx, config)
end

vim.cmd('edit ' .. vim.fn.fnameescape(os.getenv('ASMFILTER_FILE')))
local buffer = vim.api.nvim_get_current_buf()
table.insert(lines, 'filetype|' .. vim.bo[buffer].filetype)

-- The floating window vim.lsp.buf.hover() opens on the diagnostic's part.
local function show_hover(d)
	vim.api.nvim_win_set_cursor(0, { d.lnum + 1, d.col })
	vim.lsp.buf.hover()
	local float = nil
	vim.wait(60000, function()
		for _, window in ipairs(vim.api.nvim_list_wins()) do
			if vim.api.nvim_win_get_config(window).relative ~= '' then
				float = window
			end
		end
		return float ~= nil
	end, 50)
	if not float then
		table.insert(lines, 'hover|none')
		return
	end
	for _, line in ipairs(vim.api.nvim_buf_get_lines(vim.api.nvim_win_get_buf(float), 0, -1, false)) do
		if line ~= '' then
			table.insert(lines, 'hover|' .. line)
		end
	end
	vim.api.nvim_win_close(float, true)
end

local function show_build(count)
	if not vim.wait(60000, function()
		return ended >= count
	end, 50) then
		table.insert(lines, 'no build ended')
		finish(1)
	end
	-- The diagnostics came before the end, and their handler ran before its
	-- (the client runs the server's notifications in order): no wait.
	local names = { [vim.diagnostic.severity.ERROR] = 'error', [vim.diagnostic.severity.WARN] = 'warning',
		[vim.diagnostic.severity.INFO] = 'info', [vim.diagnostic.severity.HINT] = 'hint' }
	local diagnostics = vim.diagnostic.get(buffer)
	table.sort(diagnostics, function(a, b)
		return a.lnum < b.lnum or (a.lnum == b.lnum and a.message < b.message)
	end)
	local part = nil
	for _, d in ipairs(diagnostics) do
		table.insert(lines, string.format('%d|%s|%s', d.lnum + 1, names[d.severity], d.message))
		if d.end_lnum == d.lnum then
			table.insert(lines, string.format('range|%d|%d|%d', d.lnum + 1, d.col, d.end_col))
			part = part or d
		end
	end
	if part then
		show_hover(part)
	end
	for _, message in ipairs(shown) do
		table.insert(lines, 'message|' .. vim.split(message, '\n')[1])
	end
	shown = {}
end

if not vim.wait(10000, function()
	return #vim.lsp.buf_get_clients(buffer) > 0
end, 50) then
	table.insert(lines, 'no client attached to the buffer')
	finish(1)
end
show_build(1)
if edit then
	for k = vim.api.nvim_buf_line_count(buffer), 1, -1 do
		if vim.api.nvim_buf_get_lines(buffer, k - 1, k, false)[1]:find(edit, 1, true) then
			vim.api.nvim_buf_set_lines(buffer, k - 1, k, false, {})
		end
	end
	vim.cmd('write')
	table.insert(lines, 'saved')
	show_build(2)
end

vim.lsp.stop_client(vim.lsp.get_active_clients())
vim.wait(3000, function()
	return #vim.lsp.get_active_clients() == 0
end, 50)
for _, line in ipairs(vim.fn.readfile(vim.lsp.get_log_path())) do
	if line:find('"stderr"', 1, true) then
		table.insert(lines, 'stderr|' .. line:gsub('^.-"stderr"%s*', ''))
	end
end
finish(0)
