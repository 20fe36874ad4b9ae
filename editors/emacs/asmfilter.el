;;; asmfilter.el --- read asmfilter-decode's lines in compilation-mode  -*- lexical-binding: t -*-
;; SPDX-License-Identifier: MIT

;;; Commentary:

;; compilation-mode reads asmfilter-decode's FILE:LINE:COLUMN: LEVEL: TEXT
;; and FILE:LINE: LEVEL: TEXT as they are, errors, warnings and notes (as
;; infos) told apart. This adds the third form, FILE: LEVEL: TEXT, a message
;; with no usable line number, which then leads to the file itself. Load it
;; from the init file:
;;
;;   (load "/usr/share/asmfilter/emacs/asmfilter.el")
;;   (load "C:/Tools/asmfilter/editors/emacs/asmfilter.el")   ; the Windows ZIP
;;
;; The command M-x compile offers comes from the project's .dir-locals.el
;; (see dir-locals.el beside this file).

;;; Code:

(require 'compile)

;; FILE must not end in ":LINE", so that a line with a line number is left
;; to the forms compilation-mode knows.
(add-to-list 'compilation-error-regexp-alist-alist
             '(asmfilter-no-line
               "^\\([^\n]*?[^0-9:\n]\\): \\(?:error\\|\\(warning\\)\\|\\(note\\)\\): "
               1 nil nil (2 . 3)))
(add-to-list 'compilation-error-regexp-alist 'asmfilter-no-line)

(provide 'asmfilter)
;;; asmfilter.el ends here
