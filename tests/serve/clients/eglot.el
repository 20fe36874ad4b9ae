;;; eglot.el --- Emacs' eglot against asmfilter-lsp, in batch -*- lexical-binding: t -*-
;; SPDX-License-Identifier: MIT
;; Opens a file of the tree with eglot managing it, waits for its
;; diagnostics in Flymake and prints them as LINE|TYPE|TEXT, one a line.
;;   emacs --batch -Q -l eglot.el SERVER ROOT FILE BUILD... SETUP
;; SETUP is the shipped editors/lsp/eglot.el.
;; Debian installs eglot as a package, which -Q leaves out: its folders are
;; named and the packages activated.
(require 'package)
(setq package-directory-list '("/usr/share/emacs/site-lisp/elpa" "/usr/share/emacs/site-lisp/elpa-src"))
(package-initialize)
(require 'eglot)
(require 'flymake)

(let* ((args command-line-args-left)
       (server (nth 0 args))
       (root (file-name-as-directory (nth 1 args)))
       (file (expand-file-name (nth 2 args) root))
       (build (butlast (nthcdr 3 args))))
  (setq command-line-args-left nil)
  ;; The tree is the project, without asking.
  (setq project-find-functions (list (lambda (_dir) (cons 'transient root))))
  ;; The shipped set-up, as a user loads it.
  (setq asmfilter-lsp-program server
        asmfilter-lsp-build build)
  (load (nth 0 (last args)) nil t)
  (find-file file)
  (asm-mode)
  ;; eglot-ensure waits for a command loop that batch mode has not.
  (apply #'eglot (eglot--guess-contact))
  (let ((deadline (+ (float-time) 20)))
    (while (and (null (flymake-diagnostics)) (< (float-time) deadline))
      (accept-process-output nil 0.1)
      (when (and (bound-and-true-p flymake-mode) (null (flymake-running-backends)))
        (flymake-start))))
  (let ((diagnostics (sort (flymake-diagnostics)
                           (lambda (a b)
                             (or (< (flymake-diagnostic-beg a) (flymake-diagnostic-beg b))
                                 (and (= (flymake-diagnostic-beg a) (flymake-diagnostic-beg b))
                                      (string< (flymake-diagnostic-text a) (flymake-diagnostic-text b))))))))
    (unless diagnostics
      (message "no diagnostics came")
      (kill-emacs 1))
    (dolist (d diagnostics)
      (princ (format "%d|%s|%s\n"
                     (line-number-at-pos (flymake-diagnostic-beg d))
                     (flymake-diagnostic-type d)
                     (flymake-diagnostic-text d)))))
  (ignore-errors (eglot-shutdown (eglot-current-server)))
  (kill-emacs 0))
