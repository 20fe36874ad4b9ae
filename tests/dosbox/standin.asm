; SPDX-License-Identifier: MIT
;
; A stand-in for the DOS assembler, for the tests that run a DOS program in
; DOSBox. It writes the console log the assembler writes, in German, with
; CR LF line ends, through DOS standard output (so that DOS redirection takes
; it), and ends with an errorlevel:
;
;   ASM [/E:n] [/H] FILE
;
; It reads FILE line by line and follows its INCLUDE lines, so that every
; message names a real file and line. It assembles nothing: what it reports
; is written in the sources as comments,
;
;   ;!KIND REST     gives  FILE : KIND in Zeile N REST
;                   (";!Warnung Makro INIT : Text" gives
;                   "FILE : Warnung in Zeile N Makro INIT : Text")
;   ;!>TEXT         gives  TEXT, as it is, on a line of its own
;   INCLUDE NAME    reads NAME (a DOS path) in place
;
; An include file that cannot be opened is a fatal error of the file that
; includes it, without a line number ("MAIN.ASM : Fataler Fehler :
; Include-Datei NAME nicht gefunden"): the log ends there and the errorlevel
; is 2. Otherwise it writes the object file (FILE with the
; extension OBJ; it holds nothing of use), errors or not, the log ends with
; the summary block and the errorlevel is 1 when a "Fehler" was reported,
; else 0. /E:n ends with
; errorlevel n (0 to 255) instead; /H writes the first lines and then never
; ends. Build: nasm -f bin -o ASM.COM standin.asm

	cpu 8086
	org 100h

LINE_MAX equ 128                ; bytes of a source line kept; the rest is skipped
MAX_DEPTH equ 8                 ; files open at once (the main file and its includes)

; One file's frame on the stack, addressed from BP.
F_BUF equ 0                     ; the current line, ASCIIZ
F_BYTE equ LINE_MAX + 1         ; the byte just read (a word, for alignment)
F_HANDLE equ F_BYTE + 2
F_LINE equ F_HANDLE + 2         ; number of the current line
F_NAME equ F_LINE + 2           ; the file's name, ASCIIZ
F_GOT equ F_NAME + 2            ; nonzero once the current line has a byte
FRAME equ F_GOT + 2

start:
	cld
	call clock_hundredths
	mov [started], ax
	call parse_tail
	cmp byte [main_name], 0
	jne .named
	mov si, usage
	call print_line
	mov al, 3
	jmp exit

.named:
	mov si, banner
	call print_line
	call print_crlf
	mov si, assembling
	call print
	mov si, main_name
	call print_line
	mov si, pass_one
	call print_line
	cmp byte [hang], 0
	je .assemble
.forever:                       ; /H: a DOS program that never ends
	sti
	hlt
	jmp .forever

.assemble:
	mov si, main_name
	call assemble
	jnc .summary
	cmp byte [stopped], 0
	jne .fatal
	mov si, main_name
	mov bx, main_name
	mov di, fatal_main
	call print_missing
.fatal:
	mov al, 2
	jmp exit_chosen

.summary:
	call write_object
	call print_crlf
	call print_summary
	mov al, 0
	cmp word [errors], 0
	je exit_chosen
	mov al, 1
exit_chosen:                    ; ends with AL, or with the errorlevel /E chose
	cmp byte [level_chosen], 0
	je exit
	mov al, [level]
exit:
	mov ah, 4Ch
	int 21h

; Reads the command tail (at 80h): /E:n, /H and the file name, which is kept
; as main_name (ASCIIZ, empty when none is given).
parse_tail:
	mov si, 81h
	mov cl, [80h]
	xor ch, ch
	mov bx, si
	add bx, cx
	mov byte [bx], 0        ; the tail as ASCIIZ (the CR is replaced)
.next:
	call skip_blanks
	lodsb
	or al, al
	jz .done
	cmp al, '/'
	je .option
	dec si
	mov di, main_name
	mov cx, LINE_MAX
.copy:
	lodsb
	cmp al, ' '
	je .copied
	cmp al, 9
	je .copied
	or al, al
	jz .copied
	stosb
	loop .copy
.copied:
	mov byte [di], 0
	dec si
	jmp .next
.option:
	lodsb
	or al, al
	jz .done
	and al, 0DFh            ; upper case
	cmp al, 'H'
	jne .level
	mov byte [hang], 1
	jmp .next
.level:
	cmp al, 'E'
	jne .next
	cmp byte [si], ':'
	jne .next
	inc si
	xor ax, ax
.digit:
	mov bl, [si]
	sub bl, '0'
	cmp bl, 9
	ja .chosen
	mov cl, 10
	mul cl
	add al, bl
	inc si
	jmp .digit
.chosen:
	mov [level], al
	mov byte [level_chosen], 1
	jmp .next
.done:
	ret

; Moves SI past spaces and tabs.
skip_blanks:
	cmp byte [si], ' '
	je .skip
	cmp byte [si], 9
	je .skip
	ret
.skip:
	inc si
	jmp skip_blanks

; Reads the file named by the ASCIIZ text at SI and reports what its lines
; say, following its includes. Returns CF set when the log must stop: the
; file cannot be opened (stopped is still 0: the caller says so), or an
; include deeper down could not be (stopped is 1: said already).
assemble:
	cmp byte [depth], MAX_DEPTH
	jae .refused
	inc byte [depth]
	push bp
	sub sp, FRAME
	mov bp, sp
	mov [bp+F_NAME], si
	mov word [bp+F_LINE], 0
	mov dx, si
	mov ax, 3D00h           ; open for reading
	int 21h
	jc .leave
	mov [bp+F_HANDLE], ax
.line:
	call read_line
	jc .end_of_file
	inc word [bp+F_LINE]
	inc word [total_lines]
	call handle_line
	jnc .line
	call close_file
	stc
	jmp .leave
.end_of_file:
	call close_file
	clc
.leave:
	lea sp, [bp+FRAME]      ; the flags stay as they are
	pop bp
	dec byte [depth]
	ret
.refused:
	stc
	ret

; Closes the frame's file.
close_file:
	mov bx, [bp+F_HANDLE]
	mov ah, 3Eh
	int 21h
	ret

; Reads the frame's next line into its buffer, as ASCIIZ: an LF ends it, a CR
; is left out, a Ctrl-Z ends the file. Returns CF set at the end of the file
; when no byte was left.
read_line:
	lea di, [bp+F_BUF]
	xor cx, cx
	mov byte [bp+F_GOT], 0
.byte:
	push cx
	mov ah, 3Fh
	mov bx, [bp+F_HANDLE]
	mov cx, 1
	lea dx, [bp+F_BYTE]
	int 21h
	pop cx
	jc .end
	or ax, ax
	jz .end
	mov al, [bp+F_BYTE]
	cmp al, 1Ah
	je .end
	mov byte [bp+F_GOT], 1
	cmp al, 10
	je .done
	cmp al, 13
	je .byte
	cmp cx, LINE_MAX
	jae .byte
	mov [di], al
	inc di
	inc cx
	jmp .byte
.end:
	cmp byte [bp+F_GOT], 0
	jne .done
	stc
	ret
.done:
	mov byte [di], 0
	clc
	ret

; Does what the frame's current line says. Returns CF set when the log must
; stop (an include that cannot be read).
handle_line:
	lea si, [bp+F_BUF]
	call skip_blanks
	cmp word [si], '!' * 256 + ';'
	je .directive
	mov di, include_word
	call starts_with
	jc .include
	clc
	ret

.directive:
	add si, 2
	cmp byte [si], '>'
	jne .diagnostic
	inc si
	call print_line
	clc
	ret

.diagnostic:                    ; FILE : KIND in Zeile N REST
	mov di, si              ; DI: the kind, SI: what follows it
.kind_end:
	mov al, [si]
	or al, al
	jz .kind_ended
	cmp al, ' '
	je .kind_ended
	inc si
	jmp .kind_end
.kind_ended:
	push si
	mov bx, di              ; BX: the kind
	mov si, bx
	mov di, error_word
	call starts_with
	jnc .not_error
	inc word [errors]
.not_error:
	mov si, bx
	mov di, warning_word
	call starts_with
	jnc .counted
	inc word [warnings]
.counted:
	mov si, [bp+F_NAME]
	call print
	mov si, separator
	call print
	pop cx                  ; the kind ends where the rest begins
	mov si, bx
	sub cx, bx
	call print_count
	mov si, in_line
	call print
	mov ax, [bp+F_LINE]
	call print_number
	mov si, bx
	add si, cx
	call print_line
	clc
	ret

.include:
	call skip_blanks
	mov di, si
.name_end:
	mov al, [di]
	cmp al, ' '
	je .name_ended
	cmp al, 9
	je .name_ended
	or al, al
	jz .name_ended
	inc di
	jmp .name_end
.name_ended:
	mov byte [di], 0
	push si
	mov si, reading_include
	call print
	pop si
	call print_line
	push si
	call assemble
	pop si
	jnc .included
	cmp byte [stopped], 0
	jne .stop
	mov bx, [bp+F_NAME]
	mov di, fatal_include
	call print_missing
.stop:
	stc
	ret
.included:
	clc
	ret

; Says that the file named by SI cannot be read, in the words at DI, as a
; message of the file named by BX (the one that includes it): the fatal
; error that ends the log, with no line number.
print_missing:
	push si
	mov si, bx
	call print
	mov si, separator
	call print
	mov si, di
	call print
	pop si
	call print
	mov si, not_found
	call print_line
	mov byte [stopped], 1
	ret

; Returns CF set when the ASCIIZ text at SI begins with the ASCIIZ word at DI.
; SI is moved past the word when it does; both are kept otherwise.
starts_with:
	push si
	push di
.compare:
	mov al, [di]
	or al, al
	jz .yes
	cmp al, [si]
	jne .no
	inc si
	inc di
	jmp .compare
.yes:
	pop di
	add sp, 2
	stc
	ret
.no:
	pop di
	pop si
	clc
	ret

; Writes the object file, named as the main file with the extension OBJ, and
; says so.
write_object:
	mov si, main_name
	mov di, object_name
	xor bx, bx              ; where the extension begins, 0 when there is none
.copy:
	lodsb
	cmp al, '.'
	jne .not_dot
	mov bx, di
.not_dot:
	cmp al, '\'
	jne .not_folder
	xor bx, bx
.not_folder:
	stosb
	or al, al
	jnz .copy
	dec di
	or bx, bx
	jz .extension
	mov di, bx
.extension:
	mov si, object_extension
.copy_extension:
	lodsb
	stosb
	or al, al
	jnz .copy_extension
	mov si, writing_object
	call print
	mov si, object_name
	call print_line
	mov ah, 3Ch             ; create
	xor cx, cx
	mov dx, object_name
	int 21h
	jc .done
	mov bx, ax
	mov ah, 40h
	mov cx, object_text_end - object_text
	mov dx, object_text
	int 21h
	mov ah, 3Eh
	int 21h
.done:
	ret

; The summary block: the time taken, the lines read, the errors and
; warnings, the memory left.
print_summary:
	mov si, time_label
	call print
	call clock_hundredths
	sub ax, [started]
	jnc .positive
	add ax, 6000            ; the minute turned
.positive:
	xor dx, dx
	mov cx, 100
	div cx
	call print_number
	mov al, '.'
	call print_char
	mov ax, dx
	cmp ax, 10
	jae .two_digits
	push ax
	mov al, '0'
	call print_char
	pop ax
.two_digits:
	call print_number
	mov si, seconds
	call print_line
	mov si, lines_label
	call print
	mov ax, [total_lines]
	call print_number
	call print_crlf
	mov si, errors_label
	call print
	mov ax, [errors]
	call print_number
	call print_crlf
	mov si, warnings_label
	call print
	mov ax, [warnings]
	call print_number
	call print_crlf
	mov si, memory_label
	call print_line
	ret

; The seconds and hundredths of DOS's clock, as hundredths (0 to 5999).
clock_hundredths:
	mov ah, 2Ch
	int 21h
	mov al, dh
	mov ah, 100
	mul ah
	xor dh, dh
	add ax, dx
	ret

; Writes the ASCIIZ text at SI, then CR LF.
print_line:
	call print
print_crlf:
	push si
	mov si, crlf
	call print
	pop si
	ret

; Writes the ASCIIZ text at SI to standard output.
print:
	push cx
	push di
	mov di, si
	xor cx, cx
.measure:
	cmp byte [di], 0
	je .measured
	inc di
	inc cx
	jmp .measure
.measured:
	call print_count
	pop di
	pop cx
	ret

; Writes CX bytes from SI to standard output (none when CX is 0: a DOS write
; of 0 bytes would cut the file there).
print_count:
	jcxz .none
	push ax
	push bx
	push cx
	push dx
	mov ah, 40h
	mov bx, 1
	mov dx, si
	int 21h
	pop dx
	pop cx
	pop bx
	pop ax
.none:
	ret

; Writes the byte in AL to standard output.
print_char:
	push si
	push cx
	mov [char], al
	mov si, char
	mov cx, 1
	call print_count
	pop cx
	pop si
	ret

; Writes AX in decimal.
print_number:
	push ax
	push bx
	push cx
	push dx
	mov bx, 10
	xor cx, cx
.divide:
	xor dx, dx
	div bx
	push dx
	inc cx
	or ax, ax
	jnz .divide
.digit:
	pop ax
	add al, '0'
	call print_char
	loop .digit
	pop dx
	pop cx
	pop bx
	pop ax
	ret

object_extension db '.OBJ', 0
writing_object db ' Erzeuge Objektdatei ', 0
object_text db 'Objektdatei der Attrappe', 13, 10
object_text_end:
banner db 'Testassembler 1.0 (Attrappe)', 0
usage db 'Aufruf: ASM [/E:n] [/H] DATEI', 0
assembling db 'Assembliere ', 0
pass_one db ' Durchlauf 1', 0
reading_include db ' Lese Include-Datei ', 0
include_word db 'INCLUDE ', 0
error_word db 'Fehler', 0
warning_word db 'Warnung', 0
separator db ' : ', 0
in_line db ' in Zeile ', 0
fatal_main db 'Fataler Fehler : Datei ', 0
fatal_include db 'Fataler Fehler : Include-Datei ', 0
not_found db ' nicht gefunden', 0
time_label db 'Assemblierzeit:     ', 0
seconds db ' Sekunden', 0
lines_label db 'Zeilen gesamt:      ', 0
errors_label db 'Fehler:             ', 0
warnings_label db 'Warnungen:          ', 0
memory_label db 'Restspeicher:       412 KByte', 0
crlf db 13, 10, 0

started dw 0
total_lines dw 0
errors dw 0
warnings dw 0
depth db 0
stopped db 0
hang db 0
level db 0
level_chosen db 0
char db 0
main_name: times LINE_MAX + 1 db 0
object_name: times LINE_MAX + 5 db 0
