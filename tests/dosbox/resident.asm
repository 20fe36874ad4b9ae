; SPDX-License-Identifier: MIT
;
; A DOS program that leaves something behind in DOS, for the tests of the
; kept DOSBox: it writes one line to DOS standard output and ends with
; errorlevel 4, leaving
;
;   RESIDENT S      itself resident (INT 21h AH=31h): DOS's free memory is
;                   smaller by its 400 bytes
;   RESIDENT V      INT 66h pointing elsewhere (it ends as any program, with
;                   AH=4Ch; the memory is free again)
;   RESIDENT H      itself resident, hooked into INT 21h: the next program
;                   that resizes its memory block (AH=4Ah, which a .COM
;                   program that frees what it does not need calls first)
;                   never gets back, and DOS hangs; every other call goes on
;                   to DOS
;
; The line is "Resident S", "Resident V" or "Resident H"; without a letter
; the program writes "Resident ?" and leaves nothing.
; Build: nasm -f bin -o RESIDENT.COM resident.asm

	cpu 8086
	org 100h

	jmp start

; The hook of H, which stays resident with the program's first paragraphs.
hook:
	cmp ah, 4Ah
	je .hang
	jmp far [cs:old_21]
.hang:
	sti
.forever:
	jmp .forever
old_21 dd 0
resident_end:

start:
	cld
	mov si, 81h             ; the first letter of the command tail
.skip:
	lodsb
	cmp al, ' '
	je .skip
	and al, 0DFh            ; upper case
	cmp al, 'S'
	je .known
	cmp al, 'V'
	je .known
	cmp al, 'H'
	je .known
	mov al, '?'
.known:
	mov [mode], al
	mov [line_mode], al
	mov ah, 40h
	mov bx, 1
	mov cx, line_end - line
	mov dx, line
	int 21h
	mov al, [mode]
	cmp al, 'S'
	je stay
	cmp al, 'V'
	je vector
	cmp al, 'H'
	je hang
	mov ax, 4C04h
	int 21h

vector:
	mov ax, 2566h
	mov dx, 5678h           ; DS:DX, a place that holds no handler
	push ds
	mov bx, 1234h
	mov ds, bx
	int 21h
	pop ds
	mov ax, 4C04h
	int 21h

hang:
	mov ax, 3521h
	int 21h
	mov [old_21], bx
	mov [old_21 + 2], es
	mov ax, 2521h
	mov dx, hook
	int 21h
	; fall through

stay:
	mov ax, 3104h
	mov dx, (400 + 15) / 16 ; the PSP and the hook fit in it
	int 21h

mode db 0
line db 'Resident '
line_mode db '?', 13, 10
line_end:

%if resident_end - $$ + 100h > 400
%error the hook does not fit in the memory kept
%endif
