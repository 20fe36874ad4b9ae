;; SPDX-License-Identifier: MIT
;; Copy into the project folder as .dir-locals.el: M-x compile (and
;; M-x recompile) in any of the project's files then offers the pipeline
;; below, run in the project folder, and next-error leads to each message.
;; ASM.EXE is the DOS assembler, MAIN.ASM the main file: set them, and the
;; decoder's options, as the project needs.
((nil . ((compile-command
          . "asmfilter-dosbox ASM.EXE MAIN.ASM | asmfilter | asmfilter-decode --drive C=. --fail-on error"))))
