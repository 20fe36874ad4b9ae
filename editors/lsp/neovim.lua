-- SPDX-License-Identifier: MIT
-- asmfilter-lsp in Neovim's built-in client (0.7 and later): source this
-- file from init.lua (dofile) or copy it there. Set the command that runs
-- your assembler first:
--   vim.g.asmfilter_build = { 'make' }
-- The server starts for a buffer of an assembler file type, with the
-- current folder as the workspace; `:w` builds, and the diagnostics show on
-- their lines. vim.g.asmfilter_lsp names the server when it is not on PATH.
vim.api.nvim_create_autocmd('FileType', {
	pattern = { 'asm', 'masm', 'nasm', 'tasm' },
	callback = function()
		local command = { vim.g.asmfilter_lsp or 'asmfilter-lsp', '--' }
		for _, word in ipairs(vim.g.asmfilter_build or { 'make' }) do
			table.insert(command, word)
		end
		local config = { name = 'asmfilter', cmd = command, root_dir = vim.fn.getcwd() }
		if vim.lsp.start then
			vim.lsp.start(config)
		else
			-- Neovim 0.7: one client for all buffers, attached to each.
			if vim.g.asmfilter_client == nil or vim.lsp.get_client_by_id(vim.g.asmfilter_client) == nil then
				vim.g.asmfilter_client = vim.lsp.start_client(config)
			end
			vim.lsp.buf_attach_client(0, vim.g.asmfilter_client)
		end
	end,
})
