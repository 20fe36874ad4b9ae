;; SPDX-License-Identifier: MIT
;; Runs a shell command with M-x compile in the folder named first on the
;; command line, then follows every message with next-error, as a user
;; would, and prints where each leads: FILE|LINE, FILE relative to that
;; folder. The command is the one named second, or, when that is "-", the
;; compile-command that visiting the file named third gives (from the
;; folder's .dir-locals.el). A file that does not exist would make Emacs ask
;; for it; with no input the question fails and the list ends there. With
;; ASMFILTER_SHOW_STATUS set in the environment, a last line says how the
;; compilation ended and how many errors, warnings and infos it found:
;; status|finished|E|W|I, or status|exited abnormally with code N|E|W|I.
(require 'compile)
(let* ((default-directory (file-name-as-directory (car command-line-args-left)))
       (command (cadr command-line-args-left))
       (visit (nth 2 command-line-args-left))
       (folder default-directory)
       (visited nil)
       (messages nil)
       (ended nil))
  (setq command-line-args-left nil)
  (when (equal command "-")
    (with-current-buffer (find-file-noselect (expand-file-name visit folder))
      (setq command compile-command)))
  (add-hook 'compilation-finish-functions (lambda (_buffer how) (setq ended (string-trim how))))
  (setq messages (compile command))
  (while (get-buffer-process messages)
    (accept-process-output nil 0.1))
  (setq next-error-last-buffer messages)
  (condition-case nil
      (while t
        (next-error)
        (let ((file (window-buffer (selected-window))))
          (push (format "%s|%d" (file-relative-name (buffer-file-name file) folder)
                        (with-current-buffer file (line-number-at-pos (window-point))))
                visited)))
    (error nil))
  (when (getenv "ASMFILTER_SHOW_STATUS")
    (push (with-current-buffer messages
            (format "status|%s|%d|%d|%d" ended compilation-num-errors-found
                    compilation-num-warnings-found compilation-num-infos-found))
          visited))
  (princ (mapconcat #'identity (nreverse visited) "\n"))
  (terpri))
