;;; eglot.el --- asmfilter-lsp in Emacs' eglot -*- lexical-binding: t -*-
;; SPDX-License-Identifier: MIT
;; Load this file from your init file (or copy it there), after setting the
;; command that runs your assembler:
;;   (setq asmfilter-lsp-build '("make"))
;; Then M-x eglot in an asm-mode buffer (or the hook below starts it), and
;; Flymake shows the build's messages; each save builds again.

(defvar asmfilter-lsp-build '("make")
  "The command that runs the assembler, as a list of words, with no shell.")

(defvar asmfilter-lsp-program "asmfilter-lsp"
  "The language server's program.")

(with-eval-after-load 'eglot
  (add-to-list 'eglot-server-programs
               `(asm-mode . (,asmfilter-lsp-program "--" ,@asmfilter-lsp-build))))

(add-hook 'asm-mode-hook #'eglot-ensure)
