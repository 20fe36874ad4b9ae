; SPDX-License-Identifier: MIT
;
; What DOS hands back from its output calls, for the test of
; asmfilter-dosbox's flush hook: each output function (AH=02h, 06h, 09h,
; 40h on handles 1 and 2, and on a handle that is not open; AH=06h with
; DL=FFh, which reads) is called twice, once with every arithmetic flag,
; the direction flag and IF clear and once with them set, and after each
; call the flags and the registers (AX, BX, CX, DX, SI, DI, BP, SP, and DS
; and ES less CS) are written to REGS.BIN in the current folder. Run with
; and without the hook, the two files must be the same. Each call writes
; its letter (or reads) twice, so the program's output is "aabbcc", then
; "EE" on standard error, then "ddeeffgghhii" on standard output. Ends with
; errorlevel 0.
; Build: nasm -f bin -o REGS.COM regs.asm

	cpu 8086
	org 100h

FLAGS_SET equ 0000111011010101b    ; OF DF IF SF ZF AF PF CF
FLAGS_CLEAR equ 0000000000000010b  ; only the bit that is always 1

start:
	mov di, record
	mov si, calls
.call:
	cmp si, calls_end
	jae .done
	mov bp, FLAGS_CLEAR
	call one
	mov bp, FLAGS_SET
	call one
	add si, 8
	jmp .call
.done:
	mov ah, 3Ch             ; REGS.BIN
	xor cx, cx
	mov dx, file_name
	int 21h
	jc .fail
	mov bx, ax
	mov ah, 40h
	mov cx, di
	sub cx, record
	mov dx, record
	int 21h
	jc .fail
	mov ah, 3Eh
	int 21h
	mov ax, 4C00h
	int 21h
.fail:
	mov ax, 4C01h
	int 21h

; One call: the entry at SI holds AX, BX, CX, DX; BP the flags to call
; with. The record goes to DI on.
one:
	push si
	push di
	mov ax, [si]
	mov bx, [si + 2]
	mov cx, [si + 4]
	mov dx, [si + 6]
	push bp
	popf
	int 21h
	pushf
	cli
	cld
	mov [cs:saved_di], di
	mov [cs:saved_sp], sp
	pop word [cs:saved_flags]
	pop di                  ; the record's place
	cs mov [di], ax
	cs mov [di + 2], bx
	cs mov [di + 4], cx
	cs mov [di + 6], dx
	cs mov [di + 8], si
	mov ax, [cs:saved_di]
	cs mov [di + 10], ax
	cs mov [di + 12], bp
	mov ax, [cs:saved_sp]
	cs mov [di + 14], ax
	mov ax, ds
	mov bx, cs
	sub ax, bx
	cs mov [di + 16], ax
	mov ax, es
	sub ax, bx
	cs mov [di + 18], ax
	mov ax, [cs:saved_flags]
	cs mov [di + 20], ax
	add di, 22
	push cs
	pop ds
	sti
	pop si
	ret

saved_di dw 0
saved_sp dw 0
saved_flags dw 0

; AX, BX, CX, DX of each call.
calls:
	dw 0200h, 0, 0, 'a'
	dw 0600h, 0, 0, 'b'
	dw 0900h, 0, 0, text_c
	dw 4000h, 2, 1, text_e
	dw 4000h, 1, 1, text_d
	dw 0200h, 0, 0, 'e'
	dw 4000h, 1, 1, text_f
	dw 4000h, 9, 1, text_f  ; no such handle: an error, CF set
	dw 0600h, 0, 0, 'g'
	dw 06FFh, 0, 0, 0FFh    ; reads a key: none
	dw 0900h, 0, 0, text_h
	dw 0200h, 0, 0, 'i'
calls_end:

text_c db 'c$'
text_d db 'd'
text_e db 'E'
text_f db 'f'
text_h db 'h$'
file_name db 'REGS.BIN', 0

record:
