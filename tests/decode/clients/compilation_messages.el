;; SPDX-License-Identifier: MIT
;; Reads the file named on the command line into a compilation-mode buffer and
;; prints each message that compilation-mode itself finds, one per line:
;; FILE|LINE|COLUMN|TYPE with TYPE info, warning or error.
(require 'compile)
(let ((found nil))
  (with-temp-buffer
    (let ((coding-system-for-read 'utf-8))
      (insert-file-contents (car command-line-args-left)))
    (compilation-mode)
    (compilation--ensure-parse (point-max))
    (goto-char (point-min))
    (while (not (eobp))
      (let ((message (get-text-property (point) 'compilation-message)))
        (when message
          (let ((loc (compilation--message->loc message)))
            (push (format "%s|%s|%s|%s"
                          (caar (compilation--loc->file-struct loc))
                          (compilation--loc->line loc)
                          (compilation--loc->col loc)
                          (aref ["info" "warning" "error"]
                                (compilation--message->type message)))
                  found))))
      (forward-line 1)))
  (princ (mapconcat #'identity (nreverse found) "\n"))
  (terpri))
