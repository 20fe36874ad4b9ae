; SPDX-License-Identifier: MIT
;
; FLUSH.COM, which asmfilter-dosbox runs in DOSBox before the DOS program: a
; resident hook on INT 21h that follows each write to standard output (AH=02h,
; 06h, 09h, and 40h on handle 1) with a seek on handle 1 by 0 bytes. DOSBox
; keeps what DOS writes to a file in a buffer of the host's C library (4 KiB)
; until the file is closed or sought; the seek hands it to the host file at
; once, so that the runner can pass the program's output on while the
; program runs. A write to handle 2 while handle 2 is the console (DOSBox
; would show it in its window only) is written to handle 1 instead, so that
; the program's error output lands in the same log, in order.
;
; DOS is called as INT 21h calls it, with the caller's own flags on the
; stack, and the caller gets back the flags DOS's IRET hands back, and the
; registers as DOS left them after the write: the seek moves nothing and
; changes nothing the caller sees. The environment is given back.
;
; The runner holds these bytes (src/dosbox/flush_com.cpp); the DOSBox test
; builds this file with nasm and compares:
;   nasm -f bin -o FLUSH.COM flush.asm

	cpu 8086
	org 100h

start:
	jmp install

old_int21 dd 0

; The hook: DOS's own INT 21h for everything; after a write to standard
; output, the seek.
hook:
	cmp ah, 40h
	je .write
	cmp ah, 09h
	je .output
	cmp ah, 02h
	je .output
	cmp ah, 06h
	jne .chain
	cmp dl, 0FFh            ; AH=06h, DL=FFh reads a key
	jne .output
.chain:
	jmp far [cs:old_int21]
.write:
	cmp bx, 1
	je .output
	cmp bx, 2
	jne .chain
	push ax                 ; handle 2: is it the console?
	push dx
	mov ax, 4400h           ; its device information
	pushf
	call far [cs:old_int21]
	jc .not_console
	and dl, 82h             ; a character device, the console's output
	cmp dl, 82h
	jne .not_console
	pop dx
	pop ax
	push bp
	mov bp, sp
	mov bx, 1               ; written as handle 1
	call write_and_seek
	mov bx, 2
	pop bp
	iret
.not_console:
	pop dx
	pop ax
	jmp .chain
.output:
	push bp
	mov bp, sp
	call write_and_seek
	pop bp
	iret

; The write and the seek. [bp+6] holds the caller's flags as INT pushed
; them: DOS gets them as its own INT would have pushed them, and they are
; replaced by those DOS hands back.
write_and_seek:
	push word [bp + 6]
	call far [cs:old_int21] ; the write; its IRET takes the flags
	pushf
	pop word [bp + 6]       ; the write's flags, for the caller
	push ax
	push bx
	push cx
	push dx
	mov ax, 4201h           ; handle 1, 0 bytes from where it is
	mov bx, 1
	xor cx, cx
	xor dx, dx
	pushf
	call far [cs:old_int21]
	pop dx
	pop cx
	pop bx
	pop ax
	ret

; Everything from here on is given back when the hook stays resident.
install:
	mov ax, 3521h
	int 21h
	mov [old_int21], bx
	mov [old_int21 + 2], es
	mov dx, hook
	mov ax, 2521h
	int 21h
	mov es, [2Ch]
	mov ah, 49h
	int 21h
	mov word [2Ch], 0
	mov dx, (install - start + 100h + 15) / 16
	mov ax, 3100h
	int 21h
