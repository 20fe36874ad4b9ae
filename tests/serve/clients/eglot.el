;;; eglot.el --- Emacs' eglot against asmfilter-lsp, in batch -*- lexical-binding: t -*-
;; SPDX-License-Identifier: MIT
;; Loads the shipped editors/lsp/eglot.el as a user does, opens a file of the
;; project (whose mode the set-up gives), lets eglot start the server, waits
;; for the build to end and prints what it shows, one a line:
;;   mode|MODE                  the buffer's major mode
;;   LINE|TYPE|TEXT             each Flymake diagnostic of the buffer
;;   range|LINE|START|END       the columns of each that covers a part of its
;;                              line, not the whole line
;;   hover|TEXT                 the lines of eglot's hover on the first such
;;                              part (the server's console line and build)
;;   message|TEXT               each error message the server showed
;;   saved                      then, when EDIT is given: the lines holding
;;                              that text are deleted, the file saved, and
;;                              what the build that follows shows as above
;;   opened                     then, when ASMFILTER_ALSO names another file
;;                              of the project: it is opened (after the
;;                              build) and, once the server has published
;;                              its list, what it shows as above
;;   emacs --batch -Q -l eglot.el SERVER PROJECT FILE SETUP [EDIT]
;; A build has ended when the server's work-done progress for it ends: the
;; client says it takes progress, answers the request for a token and
;; counts the ends; the build's publications come before its end. Eglot 1.9
;; knows no progress of its own, so this file adds what it takes.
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

(defvar test-ended 0 "The builds whose progress has ended.")
(advice-add 'eglot-handle-notification :before
            (lambda (_server method &rest args)
              (when (and (eq method '$/progress)
                         (equal (plist-get (plist-get args :value) :kind) "end"))
                (setq test-ended (1+ test-ended)))))
(advice-add 'eglot-client-capabilities :filter-return
            (lambda (capabilities) (append capabilities '(:window (:workDoneProgress t)))))
(cl-defmethod eglot-handle-request
  (_server (_method (eql window/workDoneProgress/create)) &rest _)
  "A progress token is taken." nil)

(defun test-wait (seconds condition)
  "Runs the command loop's work until CONDITION holds; SECONDS only guard
against waiting for ever."
  (let ((deadline (+ (float-time) seconds)))
    (while (and (not (funcall condition)) (< (float-time) deadline))
      (accept-process-output nil 0.05))
    (funcall condition)))

(defun test-hover ()
  "Eglot's hover at point, as eldoc asks for it: its text, or nil."
  (let ((got 'waiting))
    (eglot-hover-eldoc-function (lambda (info &rest _) (setq got info)))
    (test-wait 60 (lambda () (not (eq got 'waiting))))
    (if (eq got 'waiting) "no answer" got)))

(defun test-show-build (count)
  "Waits for the COUNTth build to end and prints what the buffer shows."
  (unless (test-wait 600 (lambda () (>= test-ended count)))
    (princ "no build ended\n")
    (kill-emacs 1))
  (test-print))

(defun test-print ()
  "Prints the buffer's diagnostics, and the hover on the first part."
  ;; What eglot holds goes to Flymake when it starts.
  (flymake-start)
  (let ((parts nil))
    (dolist (d (sort (flymake-diagnostics)
                     (lambda (a b)
                       (or (< (flymake-diagnostic-beg a) (flymake-diagnostic-beg b))
                           (and (= (flymake-diagnostic-beg a) (flymake-diagnostic-beg b))
                                (string< (flymake-diagnostic-text a) (flymake-diagnostic-text b)))))))
      (let ((beg (flymake-diagnostic-beg d)) (end (flymake-diagnostic-end d)))
        (princ (format "%d|%s|%s\n" (line-number-at-pos beg) (flymake-diagnostic-type d)
                       (flymake-diagnostic-text d)))
        (save-excursion
          (goto-char beg)
          (when (or (> beg (line-beginning-position)) (< end (line-end-position)))
            (push beg parts)
            (princ (format "range|%d|%d|%d\n" (line-number-at-pos beg) (- beg (line-beginning-position))
                           (- end (line-beginning-position))))))))
    (when parts
      (save-excursion
        (goto-char (car (last parts)))
        (dolist (line (split-string (or (test-hover) "no hover") "\n" t))
          (princ (format "hover|%s\n" line))))))
  (dolist (message (reverse test-shown))
    (princ (format "message|%s\n" (car (split-string message "\n")))))
  (setq test-shown nil))

(let* ((args command-line-args-left)
       (server (nth 0 args))
       (root (file-name-as-directory (nth 1 args)))
       (file (expand-file-name (nth 2 args) root))
       (setup (nth 3 args))
       (edit (nth 4 args)))
  (setq command-line-args-left nil)
  (setq asmfilter-lsp-program server)
  (load setup nil t)
  (when (getenv "ASMFILTER_BUILD")
    (setq asmfilter-lsp-settings (plist-put (copy-sequence asmfilter-lsp-settings) :build
                                            (vconcat (split-string (getenv "ASMFILTER_BUILD"))))))
  (find-file file)
  (princ (format "mode|%s\n" major-mode))
  ;; eglot-ensure waits for a command loop that batch mode has not.
  (apply #'eglot (eglot--guess-contact))
  (test-show-build 1)
  (when edit
    (goto-char (point-min))
    (flush-lines (regexp-quote edit))
    (save-buffer)
    (princ "saved\n")
    (test-show-build 2))
  (when (getenv "ASMFILTER_ALSO")
    (let ((also (expand-file-name (getenv "ASMFILTER_ALSO") root)) (published nil))
      (advice-add 'eglot-handle-notification :before
                  (lambda (_server method &rest args)
                    (when (and (eq method 'textDocument/publishDiagnostics)
                               (file-equal-p (eglot--uri-to-path (plist-get args :uri)) also))
                      (setq published t))))
      (find-file also)
      (princ "opened\n")
      (unless (test-wait 600 (lambda () published))
        (princ "no publication\n")
        (kill-emacs 1))
      (test-print)))
  (ignore-errors (eglot-shutdown (eglot-current-server)))
  (kill-emacs 0))
