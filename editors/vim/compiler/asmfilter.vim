" SPDX-License-Identifier: MIT
" Vim compiler file for an assembler whose console log asmfilter-decode reads.
"
"   :compiler asmfilter
"   :make MAIN.ASM
"
" runs  ASSEMBLER MAIN.ASM | asmfilter-decode OPTIONS  in Vim's current
" folder and reads the decoder's lines into the quickfix list, with the
" level as the entry's type: e (error), w (warning), n (note). The
" pipeline's status is the assembler's when it failed, else the decoder's
" (4 when a message is an error), so that :make says "shell returned N":
" the compiler file turns on pipefail in Vim's 'shell' (bash, zsh or ksh;
" another shell, such as dash, keeps only the decoder's status). Each
" setting is taken from the buffer's variable, else the global one:
"
"   b:/g:asmfilter_assembler       the command that runs the assembler and
"                                  writes its console log (default
"                                  "asmfilter-dosbox ASM.EXE": the DOS
"                                  assembler in DOSBox, the current folder
"                                  as drive C:; on Windows "assemble.cmd",
"                                  a batch file of the project's that runs
"                                  it, see QUICKSTART.txt); it may name the
"                                  main file too, so that :make needs none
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
" The command runs in the shell: a DOS path with a backslash is quoted for
" it, as above. The arguments of :make follow the assembler command. On
" Windows the pipeline runs in cmd.exe, which has no pipefail: the log goes
" to asm.log in the current folder, and the decoder reads it from there. To
" read the decoder's lines from a file, choose the compiler before Vim reads
" it (the folder is share/asmfilter/vim, from the Windows ZIP editors\vim):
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
" end of its command) and the whole value once more for :set. On Windows
" cmd.exe keeps the assembler's status only by running the decoder apart:
" on failure it shows the log's messages and ends with 1. Vim writes the
" output of the whole, in parentheses, to its error file.
let s:windows = has('win32')
let s:assembler = get(b:, 'asmfilter_assembler', get(g:, 'asmfilter_assembler',
	\ s:windows ? 'assemble.cmd' : 'asmfilter-dosbox ASM.EXE'))
let s:options = get(b:, 'asmfilter_decode_options', get(g:, 'asmfilter_decode_options',
	\ '--drive C=. --fail-on error --no-summary'))
if s:windows
	let s:decode = 'asmfilter-decode ' . s:options . ' asm.log'
	let s:pipeline = '(' . s:assembler . ' $* >asm.log & if errorlevel 1 (' . s:decode . ' & exit 1) else ' . s:decode . ')'
else
	let s:pipefail = &shell =~# '\v(bash|zsh|ksh)[^/]*$' ? 'set -o pipefail; ' : ''
	let s:pipeline = s:pipefail . s:assembler . ' $* | asmfilter-decode ' . s:options
	unlet s:pipefail
endif
let s:pipeline = escape(s:pipeline, '|')
execute 'CompilerSet makeprg=' . escape(s:pipeline, ' \|"')
unlet! s:decode
unlet s:windows s:assembler s:options s:pipeline

" Column 256 is the filter's "no particular column" (decoders that still
" show it): such an entry names the line only. The forms with a line come
" before the one without, which would take "FILE:LINE" for a file name.
" Anything else the pipeline prints (the decoder's own complaint about a
" broken stream, say) stays in the list as text.
CompilerSet errorformat=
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

let &cpo = s:cpo_save
unlet s:cpo_save
