; SPDX-License-Identifier: MIT
;
; LEVEL.COM, which a kept DOSBox runs after the build's program: it writes
; the program's errorlevel, in decimal and a CR LF, into a new file,
;
;   LEVEL FILE
;
; DOS hands it the errorlevel of the last program that ended (INT 21h,
; AH=4Dh), which is the one IF ERRORLEVEL tests; one program in place of
; the 256 IF ERRORLEVEL lines a cold run's batch file reads (DOSBox's shell
; opens the batch file again for each line it reads). It ends with
; errorlevel 0, or 1 when the file cannot be written.
;
; The runner holds these bytes (warm_files.cpp); the warm test builds this
; file with nasm and compares: nasm -f bin -o LEVEL.COM warm_level.asm

	cpu 8086
	org 100h

start:
	cld
	mov ah, 4Dh
	int 21h
	; AL in decimal, at most three digits, the hundreds first.
	mov di, text
	xor ah, ah
	mov bl, 100
	div bl                  ; AL the hundreds, AH the rest
	mov bh, ah
	or al, al
	jz .tens
	add al, '0'
	stosb
.tens:
	mov al, bh
	xor ah, ah
	mov bl, 10
	div bl                  ; AL the tens, AH the ones
	cmp di, text            ; a ten is written after a hundred, even as 0
	jne .ten
	or al, al
	jz .one
.ten:
	add al, '0'
	stosb
.one:
	mov al, ah
	add al, '0'
	stosb
	mov ax, 0A0Dh
	stosw
	mov [length], di
	; The file's name: the first word of the command tail.
	mov si, 81h
	mov di, name
	mov cl, [80h]
	xor ch, ch
	jcxz .named
.skip:
	lodsb
	cmp al, ' '
	jne .copy
	loop .skip
	jmp .named
.copy:
	cmp al, ' '
	je .named
	cmp al, 0Dh
	je .named
	stosb
	lodsb
	loop .copy
.named:
	mov byte [di], 0
	mov ah, 3Ch             ; make the file (or empty it)
	xor cx, cx
	mov dx, name
	int 21h
	jc failed
	mov bx, ax
	mov ah, 40h
	mov cx, [length]
	sub cx, text
	mov dx, text
	int 21h
	jc failed
	mov ah, 3Eh
	int 21h
	mov ax, 4C00h
	int 21h
failed:
	mov ax, 4C01h
	int 21h

length dw 0
text times 6 db 0
name times 80 db 0
