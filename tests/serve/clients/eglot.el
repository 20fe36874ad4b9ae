;;; eglot.el --- Emacs' eglot against asmfilter-lsp, in batch -*- lexical-binding: t -*-
;; SPDX-License-Identifier: MIT
;; Loads the shipped editors/lsp/eglot.el as a user does, opens a file of the
;; project (whose mode the set-up gives), lets eglot start the server, waits
;; for the build to end and prints what it shows, one a line:
;;   mode|MODE                  the buffer's major mode
;;   LINE|TYPE|TEXT             each Flymake diagnostic of the buffer
;;   message|TEXT               each error message the server showed
;;   saved                      then, when EDIT is given: the lines holding
;;                              that text are deleted, the file saved, and
;;                              what the build that follows shows as above
;;   emacs --batch -Q -l eglot.el SERVER PROJECT FILE SETUP [EDIT]
;; A build has ended when the stand-in assembler has written MAIN.OBJ (it
;; does, errors or not), the server showed an error message or a
;; diagnostic came; what it publishes comes within the second after that.
;; ASMFILTER_BUILD, when set, is the build the user sets (words).
;; Debian installs eglot as a package, which -Q leaves out: its folders are
;; named and the packages activated.
(require 'package)
(setq package-directory-list '("/usr/share/emacs/site-lisp/elpa" "/usr/share/emacs/site-lisp/elpa-src"))
(package-initialize)
(require 'eglot)
(require 'flymake)

(defvar test-shown nil "Error messages the server showed, newest first.")
(advice-add 'eglot-handle-notification :before
            (lambda (_server method &rest args)
              (when (and (eq method 'window/showMessage) (<= (plist-get args :type) 1))
                (push (plist-get args :message) test-shown))))

(defun test-wait (seconds condition)
  "Runs the command loop's work until CONDITION holds or SECONDS pass."
  (let ((deadline (+ (float-time) seconds)))
    (while (and (not (funcall condition)) (< (float-time) deadline))
      (accept-process-output nil 0.05)
      (when (and (bound-and-true-p flymake-mode) (null (flymake-running-backends)))
        (flymake-start)))
    (funcall condition)))

(defun test-show-build (object)
  "Waits for the build to end (OBJECT made, or an error shown) and prints
what the buffer shows."
  (unless (test-wait 60 (lambda () (or (file-exists-p object) test-shown (flymake-diagnostics))))
    (princ "no build ended\n")
    (kill-emacs 1))
  (test-wait 1.5 (lambda () nil))
  (dolist (d (sort (flymake-diagnostics)
                   (lambda (a b)
                     (or (< (flymake-diagnostic-beg a) (flymake-diagnostic-beg b))
                         (and (= (flymake-diagnostic-beg a) (flymake-diagnostic-beg b))
                              (string< (flymake-diagnostic-text a) (flymake-diagnostic-text b)))))))
    (princ (format "%d|%s|%s\n" (line-number-at-pos (flymake-diagnostic-beg d))
                   (flymake-diagnostic-type d) (flymake-diagnostic-text d))))
  (dolist (message (reverse test-shown))
    (princ (format "message|%s\n" (car (split-string message "\n")))))
  (setq test-shown nil))

(let* ((args command-line-args-left)
       (server (nth 0 args))
       (root (file-name-as-directory (nth 1 args)))
       (file (expand-file-name (nth 2 args) root))
       (setup (nth 3 args))
       (edit (nth 4 args))
       (object (expand-file-name "MAIN.OBJ" root)))
  (setq command-line-args-left nil)
  (setq asmfilter-lsp-program server)
  (load setup nil t)
  (when (getenv "ASMFILTER_BUILD")
    (setq asmfilter-lsp-settings (plist-put (copy-sequence asmfilter-lsp-settings) :build
                                            (vconcat (split-string (getenv "ASMFILTER_BUILD"))))))
  (delete-file object)
  (find-file file)
  (princ (format "mode|%s\n" major-mode))
  ;; eglot-ensure waits for a command loop that batch mode has not.
  (apply #'eglot (eglot--guess-contact))
  (test-show-build object)
  (when edit
    (delete-file object)
    (goto-char (point-min))
    (flush-lines (regexp-quote edit))
    (save-buffer)
    (princ "saved\n")
    (test-show-build object))
  (ignore-errors (eglot-shutdown (eglot-current-server)))
  (kill-emacs 0))
