; SPDX-License-Identifier: MIT
;
; A slow DOS program, for the tests and the measurement of asmfilter-dosbox's
; live output: it writes N lines to DOS standard output, one a second by the
; BIOS's clock (18 ticks), and ends with errorlevel 0:
;
;   PAUSES [N]          (N from 1 to 99, default 3)
;
; Line k is "Zeile k um HH:MM:SS.CC", the DOS time it is written, then a
; Ctrl-Z and CR LF. Each line takes three writes: the words with AH=40h, the
; time a byte at a time with AH=02h, the end with AH=40h again.
; Build: nasm -f bin -o PAUSES.COM pauses.asm

	cpu 8086
	org 100h

start:
	cld
	call parse_count
	mov byte [line_number], 1
.line:
	xor ah, ah              ; the BIOS's ticks
	int 1Ah
	mov [written], dx
	mov dx, words
	mov cx, words_end - words
	call write
	mov al, [line_number]
	xor ah, ah
	call write_number
	mov dx, at_time
	mov cx, at_time_end - at_time
	call write
	call write_time
	mov dx, ending
	mov cx, ending_end - ending
	call write
	mov al, [line_number]
	cmp al, [count]
	jae .done
	inc byte [line_number]
	call wait_second
	jmp .line
.done:
	mov ax, 4C00h
	int 21h

; Reads N from the command tail (at 80h) into count; 3 when none is given.
parse_count:
	mov si, 81h
	xor bl, bl
.skip:
	lodsb
	cmp al, ' '
	je .skip
.digit:
	sub al, '0'
	cmp al, 9
	ja .end
	xchg al, bl
	mov ah, 10
	mul ah
	add bl, al
	lodsb
	jmp .digit
.end:
	or bl, bl
	jnz .chosen
	mov bl, 3
.chosen:
	mov [count], bl
	ret

; Waits until 18 ticks of the BIOS's clock (about a second) have passed since
; the last line was begun.
wait_second:
	xor ah, ah
	int 1Ah
	sub dx, [written]       ; the low word's difference, across its wrap too
	cmp dx, 18
	jb wait_second
	ret

; Writes CX bytes at DX to standard output (AH=40h).
write:
	mov ah, 40h
	mov bx, 1
	int 21h
	ret

; Writes DOS's time as HH:MM:SS.CC, a byte at a time (AH=02h).
write_time:
	mov ah, 2Ch
	int 21h
	push dx
	push cx
	mov al, ch
	call write_two
	mov dl, ':'
	call write_char
	pop cx
	mov al, cl
	call write_two
	mov dl, ':'
	call write_char
	pop dx
	push dx
	mov al, dh
	call write_two
	mov dl, '.'
	call write_char
	pop dx
	mov al, dl
	jmp write_two

; Writes AL (0 to 99) as two digits.
write_two:
	aam                     ; AH: tens, AL: ones
	push ax
	mov dl, ah
	add dl, '0'
	call write_char
	pop ax
	mov dl, al
	add dl, '0'
	jmp write_char

; Writes AX (0 to 99) in decimal, without a leading zero.
write_number:
	cmp al, 10
	jb .ones
	jmp write_two
.ones:
	mov dl, al
	add dl, '0'
	; falls through

; Writes the byte in DL (AH=02h).
write_char:
	mov ah, 02h
	int 21h
	ret

words db 'Zeile '
words_end:
at_time db ' um '
at_time_end:
ending db 1Ah, 13, 10
ending_end:

count db 0
line_number db 0
written dw 0
