;; Runs the shell command named second on the command line with M-x compile
;; in the folder named first, then follows every message with next-error, as
;; a user would, and prints where each leads: FILE|LINE, FILE relative to
;; that folder. A file that does not exist would make Emacs ask for it; with
;; no input the question fails and the list ends there.
(require 'compile)
(let* ((default-directory (file-name-as-directory (car command-line-args-left)))
       (command (cadr command-line-args-left))
       (folder default-directory)
       (visited nil)
       (messages nil))
  (setq command-line-args-left nil)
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
  (princ (mapconcat #'identity (nreverse visited) "\n"))
  (terpri))
