" SPDX-License-Identifier: MIT
" Vim compiler file for an assembler whose console log asmfilter-decode reads.
"
"   :compiler asmfilter
"   :make MAIN.ASM
"
" runs  asmfilter-decode OPTIONS -- ASSEMBLER MAIN.ASM  in Vim's current
" folder and reads the decoder's lines into the quickfix list, with the
" level as the entry's type: e (error), w (warning), n (note). The decoder
" runs the assembler itself and ends with the assembler's status when it
" failed, else with its own (4 when a message is an error), so that :make
" says "shell returned N" with any 'shell' (dash, bash, cmd.exe): no
" pipefail and no log file are needed. Each setting is taken from the
" buffer's variable, else the global one:
"
"   b:/g:asmfilter_assembler       the command that runs the assembler and
"                                  writes its console log (default
"                                  "asmfilter-dosbox ASM.EXE": the DOS
"                                  assembler in DOSBox, the current folder
"                                  as drive C:); it may name the main file
"                                  too, so that :make needs none
"   b:/g:asmfilter_decode_options  asmfilter-decode's options (default
"                                  "--drive C=. --fail-on error
"                                  --no-summary": the summary lines are no
"                                  problems, and leave a clean build's
"                                  list empty)
"
"   let g:asmfilter_assembler = 'asmfilter-dosbox --mount D=/opt/dos ''D:\ASM.EXE'' MAIN.ASM'
"   compiler asmfilter
"   make
"
" The command line runs in the shell, which splits the assembler command
" into the words the decoder runs (with no shell of its own): a DOS path
" with a backslash is quoted for a POSIX shell, as above. The arguments of
" :make follow the assembler command.
"
" :compiler sets the options of one buffer: the project's other assembler
" files (those under Vim's current folder whose names end in .asm, .inc or
" .mac, in any case) get the same ones as they are read or entered, so that
" a :make from an include file that a message led to runs the same build.
"
" To read the decoder's lines from a file, choose the compiler before Vim
" reads it (the folder is share/asmfilter/vim, from the Windows ZIP
" editors\vim):
"
"   vim --cmd 'set rtp+=/usr/share/asmfilter/vim' --cmd 'compiler asmfilter' -q errors.txt
"
" (-c comes too late: -q has read the file by then), or within Vim
" :compiler asmfilter  then  :cfile errors.txt.
"
" The lines read are FILE:LINE:COLUMN: LEVEL: TEXT, FILE:LINE: LEVEL: TEXT
" (no column) and FILE: LEVEL: TEXT (no usable line number); FILE is
" relative to the current folder or absolute.

if exists('current_compiler')
	finish
endif
let current_compiler = 'asmfilter'

if exists(':CompilerSet') != 2
	command -nargs=* CompilerSet setlocal <args>
endif

let s:cpo_save = &cpo
set cpo&vim

" A bar in 'makeprg' is escaped once for :make (which would take it as the
" end of its command) and the whole value once more for :set.
let s:assembler = get(b:, 'asmfilter_assembler', get(g:, 'asmfilter_assembler', 'asmfilter-dosbox ASM.EXE'))
let s:options = get(b:, 'asmfilter_decode_options', get(g:, 'asmfilter_decode_options',
	\ '--drive C=. --fail-on error --no-summary'))
let s:command = escape('asmfilter-decode ' . s:options . ' -- ' . s:assembler . ' $*', '|')
execute 'CompilerSet makeprg=' . escape(s:command, ' \|"')
unlet s:assembler s:options s:command

" Column 256 is the filter's "no particular column" (decoders that still
" show it): such an entry names the line only. The forms with a line come
" before the one without, which would take "FILE:LINE" for a file name.
" Anything else the pipeline prints (the decoder's own complaint about a
" broken stream, say) stays in the list as text.
CompilerSet errorformat=
	\%+Gasmfilter-decode:\ %m,
	\%+Gasmfilter-dosbox:\ %m,
	\%f:%l:256:\ %trror:\ %m,
	\%f:%l:256:\ %tarning:\ %m,
	\%f:%l:256:\ %tote:\ %m,
	\%f:%l:%c:\ %trror:\ %m,
	\%f:%l:%c:\ %tarning:\ %m,
	\%f:%l:%c:\ %tote:\ %m,
	\%f:%l:\ %trror:\ %m,
	\%f:%l:\ %tarning:\ %m,
	\%f:%l:\ %tote:\ %m,
	\%f:\ %trror:\ %m,
	\%f:\ %tarning:\ %m,
	\%f:\ %tote:\ %m

" The same options for the project's other assembler files, under the
" current folder: each folder's are kept, and set in a buffer of it as it is
" read or entered.
let g:asmfilter_projects = get(g:, 'asmfilter_projects', {})
let s:folder = fnamemodify(getcwd(), ':p')
let g:asmfilter_projects[s:folder] = {'makeprg': &makeprg, 'errorformat': &errorformat}
function! s:SetFor(folder) abort
	let &l:makeprg = g:asmfilter_projects[a:folder].makeprg
	let &l:errorformat = g:asmfilter_projects[a:folder].errorformat
	let b:current_compiler = 'asmfilter'
endfunction
" A pattern's '/' matches either separator on Windows, where '\' would not.
let s:base = has('win32') ? substitute(s:folder, '\\', '/', 'g') : escape(s:folder, '\')
let s:base = escape(s:base, ' ,{}[]*?')
let s:patterns = join(map(['asm', 'inc', 'mac'],
	\ {_, e -> s:base . '*.' . join(map(split(e, '\zs'), {_, c -> '[' . c . toupper(c) . ']'}), '')}), ',')
" Vim runs :make as  makeprg 'shellpipe' errorfile, and a 'shellpipe' that
" pipes into tee (2>&1| tee, a POSIX shell's) gives tee's status, not the
" decoder's. While :make runs the decoder, its output goes to the error file
" by a redirection instead, so that :make says the decoder's status (the
" assembler's when it failed) with any shell, pipefail or not.
function! s:BeforeMake() abort
	if &makeprg =~# '^asmfilter-decode ' && &shellpipe =~# '|'
		let s:shellpipe = &shellpipe
		let &shellpipe = '>%s 2>&1'
	endif
endfunction
function! s:AfterMake() abort
	if exists('s:shellpipe')
		let &shellpipe = s:shellpipe
		unlet s:shellpipe
	endif
endfunction
augroup asmfilter
	autocmd! QuickFixCmdPre make
	autocmd! QuickFixCmdPost make
	autocmd QuickFixCmdPre make call s:BeforeMake()
	autocmd QuickFixCmdPost make call s:AfterMake()
	execute 'autocmd! BufNewFile,BufRead,BufEnter ' . s:patterns
	execute 'autocmd BufNewFile,BufRead,BufEnter ' . s:patterns . ' call s:SetFor(' . string(s:folder) . ')'
augroup END
unlet s:folder s:base s:patterns

let &cpo = s:cpo_save
unlet s:cpo_save
