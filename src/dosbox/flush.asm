; SPDX-License-Identifier: MIT
;
; FLUSH.COM, which asmfilter-dosbox runs in DOSBox before the DOS program: a
; resident hook on INT 21h that follows each write to standard output (AH=02h,
; 06h, 09h, and 40h on handle 1) with a seek on handle 1 by 0 bytes. DOSBox
; keeps what DOS writes to a file in a buffer of the host's C library (4 KiB)
; until the file is closed or sought; the seek hands it to the host file at
; once, so that the script can pass the program's output on while the
; program runs. The seek moves nothing, and the write's registers and flags
; go back to the caller as DOS returned them (interrupts on, as DOS leaves
; them). 352 bytes stay resident; the environment is given back.
;
; asmfilter-dosbox writes these bytes itself (the printf lines that make
; FLUSH.COM); the DOSBox test builds this file with nasm and compares:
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
	jne .chain
.output:
	sti                     ; as DOS itself runs
	pushf
	call far [cs:old_int21] ; the write
	push ax
	push bx
	push cx
	push dx
	pushf                   ; the write's flags, for the caller
	mov ax, 4201h           ; handle 1, 0 bytes from where it is
	mov bx, 1
	xor cx, cx
	xor dx, dx
	pushf
	call far [cs:old_int21]
	popf
	pop dx
	pop cx
	pop bx
	pop ax
	retf 2                  ; with the write's flags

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
