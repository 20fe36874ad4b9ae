;; SPDX-License-Identifier: MIT
;; Copy into the project folder as .dir-locals.el: M-x compile (and
;; M-x recompile) in any of the project's files then offers the command
;; below, run in the project folder, and next-error leads to each message.
;; ASM.EXE is the DOS assembler, MAIN.ASM the main file: set them, and the
;; decoder's options, as the project needs. The decoder runs the assembler
;; itself (after --) and reads its console log as it comes; the compilation
;; fails with the assembler's status when it fails (a missing one too), and
;; with 4 (--fail-on error) when a message is an error; --no-summary leaves
;; the summary lines out, which are no problems. Any shell runs it.
((nil . ((compile-command
          . "asmfilter-decode --drive C=. --fail-on error --no-summary -- asmfilter-dosbox ASM.EXE MAIN.ASM"))))
