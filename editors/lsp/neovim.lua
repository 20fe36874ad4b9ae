-- SPDX-License-Identifier: MIT
-- asmfilter-lsp in Neovim's built-in client (0.7 and later). Run this file
-- from init.lua, or copy it there:
--   dofile('/usr/share/asmfilter/lsp/neovim.lua')
--   dofile([[C:\Tools\asmfilter\editors\lsp\neovim.lua]])   (the Windows ZIP)
-- and start Neovim in the project folder: that is the workspace, where the
-- build runs. `:w` in an assembler file builds, and the diagnostics show on
-- their lines; include files (*.inc) and macro files (*.mac) are given the
-- file type asm, so that saving them builds too and theirs show.
--
-- The server's settings, in one place: set what differs before the dofile.
-- They go to the server at its start (its initializationOptions):
--   vim.g.asmfilter_settings = {
--     -- The command that runs the assembler and prints its console log (or
--     -- the message stream), a list of words run with no shell, in the
--     -- workspace. Not one that prints the decoder's lines: with the
--     -- shipped Makefile that is { 'make', '-s', 'asm-log' }, not 'make'.
--     build = { 'asmfilter-dosbox', 'ASM.EXE', 'MAIN.ASM' },
--     -- The host folder of each DOS drive the log names (C:\INC\IO.INC),
--     -- from the workspace: asmfilter-dosbox makes the workspace drive C:.
--     drive = { C = '.' },
--     -- dir = 'src',         the folder the assembler ran in, if another
--     -- encoding = 'CP850',  the log's code page (default CP437)
--   }
-- The default build is the same on Windows, where asmfilter-dosbox runs
-- DOSBox for Windows (see QUICKSTART.txt). vim.g.asmfilter_lsp names the
-- server's program when it is not on PATH.
local defaults = {
	build = { 'asmfilter-dosbox', 'ASM.EXE', 'MAIN.ASM' },
	drive = { C = '.' },
}
local assembler_types = { asm = true, masm = true, nasm = true, tasm = true }

-- Neovim 0.7 takes *.inc for POV-Ray and upper-case names for nothing.
vim.api.nvim_create_autocmd({ 'BufNewFile', 'BufRead' }, {
	pattern = { '*.inc', '*.INC', '*.ASM', '*.MAC' },
	callback = function(args)
		if not assembler_types[vim.bo[args.buf].filetype] then
			vim.bo[args.buf].filetype = 'asm'
		end
	end,
})

vim.api.nvim_create_autocmd('FileType', {
	pattern = { 'asm', 'masm', 'nasm', 'tasm' },
	callback = function(args)
		local config = {
			name = 'asmfilter',
			cmd = { vim.g.asmfilter_lsp or 'asmfilter-lsp' },
			root_dir = vim.fn.getcwd(),
			init_options = vim.tbl_extend('force', defaults, vim.g.asmfilter_settings or {}),
		}
		if vim.lsp.start then
			vim.lsp.start(config)
		else
			-- Neovim 0.7: one client for all buffers, attached to each.
			if vim.g.asmfilter_client == nil or vim.lsp.get_client_by_id(vim.g.asmfilter_client) == nil then
				vim.g.asmfilter_client = vim.lsp.start_client(config)
			end
			vim.lsp.buf_attach_client(args.buf, vim.g.asmfilter_client)
		end
	end,
})
