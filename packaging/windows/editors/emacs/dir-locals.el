;; SPDX-License-Identifier: MIT
;; Copy into the project folder as .dir-locals.el: M-x compile (and
;; M-x recompile) in any of the project's files then offers the command
;; below, run in the project folder by cmd.exe, and next-error leads to each
;; message. assemble.cmd is a batch file of the project's that runs the DOS
;; assembler and writes its console output (see QUICKSTART.txt), MAIN.ASM
;; the main file: set them, and the decoder's options, as the project needs.
;; cmd.exe has no pipefail: the log goes to asm.log first, so that a failed
;; assembler (a missing one too) fails the compilation, after the decoder
;; has shown what the log holds; --fail-on error fails it when a message is
;; an error, and --no-summary leaves the summary lines out, which are no
;; problems.
((nil . ((compile-command
          . "assemble.cmd MAIN.ASM > asm.log & if errorlevel 1 (asmfilter-decode --drive C=. --no-summary asm.log & exit 1) else asmfilter-decode --drive C=. --fail-on error --no-summary asm.log"))))
