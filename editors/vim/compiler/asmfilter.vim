" Vim compiler file for an assembler run through asmfilter and asmfilter-decode.
"
"   :compiler asmfilter
"   :make MAIN.ASM
"
" runs  ASSEMBLER MAIN.ASM | asmfilter | asmfilter-decode  and reads the
" decoder's lines ("FILE:LINE:COLUMN: LEVEL: TEXT", "FILE:LINE: LEVEL: TEXT",
" "FILE: LEVEL: TEXT") into the quickfix list,
" with the level as the entry's type: e (error), w (warning), n (note).
" ASSEMBLER is the command that runs the assembler, from b:asmfilter_assembler
" or g:asmfilter_assembler ("assembler" when neither is set); it may carry
" options of its own, e.g.  let g:asmfilter_assembler = 'asm --quiet'.
" The arguments of :make follow it ("%" for the current file).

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
let s:assembler = get(b:, 'asmfilter_assembler', get(g:, 'asmfilter_assembler', 'assembler'))
let s:pipeline = escape(s:assembler . ' $* | asmfilter | asmfilter-decode', '|')
execute 'CompilerSet makeprg=' . escape(s:pipeline, ' \|"')
unlet s:assembler s:pipeline

" A line with a column, one without (the filter gave none), and one that
" names a file only (a message without a line). Anything else the pipeline
" prints (the decoder's own complaint about a broken stream, say) stays in
" the list as text.
CompilerSet errorformat=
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
