;;; eglot.el --- asmfilter-lsp in Emacs' eglot -*- lexical-binding: t -*-
;; SPDX-License-Identifier: MIT
;; Load this file from your init file (or copy it there):
;;   (load "/usr/share/asmfilter/lsp/eglot.el")
;;   (load "C:/Tools/asmfilter/editors/lsp/eglot.el")   ; the Windows ZIP
;; An assembler file (asm-mode, which this file also gives *.inc and *.mac
;; files) starts eglot, and Flymake shows the build's messages; each save,
;; of an include file too, builds again. The workspace, where the build
;; runs, is the project's folder (project.el: a Git repository's root, say).
;;
;; The server's settings, in one place, go to it at its start (its
;; initializationOptions); set what differs, in the init file:
;;   (setq asmfilter-lsp-settings
;;         '(:build ["asmfilter-dosbox" "ASM.EXE" "MAIN.ASM"]
;;           :drive (:C ".")))
;; :build is the command that runs the assembler and prints its console log
;; (or the message stream), a vector of words run with no shell; not one
;; that prints the decoder's lines: with the shipped Makefile it is
;; ["make" "-s" "asm-log"], not "make". :drive names the host folder of
;; each DOS drive the log names (C:\INC\IO.INC), from the workspace, which
;; asmfilter-dosbox makes drive C:. :dir (the folder the assembler ran in,
;; if another) and :encoding (the log's code page, default CP437) may be
;; added. The default build is the same on Windows, where asmfilter-dosbox
;; runs DOSBox for Windows (see QUICKSTART.txt).

(defvar asmfilter-lsp-settings
  (list :build ["asmfilter-dosbox" "ASM.EXE" "MAIN.ASM"]
        :drive '(:C "."))
  "The language server's settings: :build, :drive, :dir, :encoding.")

(defvar asmfilter-lsp-program "asmfilter-lsp"
  "The language server's program.")

(add-to-list 'auto-mode-alist '("\\.\\(?:inc\\|mac\\)\\'" . asm-mode))

(defun asmfilter-lsp-contact (&optional _interactive)
  "How eglot starts the server: with the settings as they are now."
  (list asmfilter-lsp-program :initializationOptions asmfilter-lsp-settings))

(with-eval-after-load 'eglot
  (add-to-list 'eglot-server-programs '(asm-mode . asmfilter-lsp-contact)))

(add-hook 'asm-mode-hook #'eglot-ensure)
