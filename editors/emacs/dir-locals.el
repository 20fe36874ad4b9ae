;; SPDX-License-Identifier: MIT
;; Copy into the project folder as .dir-locals.el: M-x compile (and
;; M-x recompile) in any of the project's files then offers the pipeline
;; below, run in the project folder, and next-error leads to each message.
;; ASM.EXE is the DOS assembler, MAIN.ASM the main file: set them, and the
;; decoder's options, as the project needs. The decoder reads the
;; assembler's console log as it comes; bash's pipefail makes the
;; compilation fail when the assembler fails (a missing one too), and
;; --fail-on error when a message is an error; --no-summary leaves the
;; summary lines out, which are no problems.
((nil . ((compile-command
          . "bash -o pipefail -c 'asmfilter-dosbox ASM.EXE MAIN.ASM | asmfilter-decode --drive C=. --fail-on error --no-summary'"))))
