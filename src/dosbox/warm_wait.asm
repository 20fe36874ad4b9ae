; SPDX-License-Identifier: MIT
;
; WAIT.COM, which a kept DOSBox runs between builds: it waits for the next
; build in a control file of 13 bytes on the keeper's own drive,
;
;   WAIT FILE
;
;   byte 0      R  written here: DOSBox waits for a build
;               G  written by the host: a build is ready (its batch file)
;               W  written here: the build was taken
;   bytes 1-4   the BIOS's ticks since midnight (the host's clock), and
;   bytes 5-8   the year (a word), the month and the day: set here before
;               the build, so that the program sees the host's date and time
;               as in a DOSBox just started
;   bytes 9-12  written here with R: the largest free block of memory in
;               paragraphs and a sum of the interrupt vectors, which the
;               keeper compares with those of the first wait, so that a
;               program that left something resident is never built beside
;
; The host writes the file only while byte 0 is R, and this program writes
; it only before it waits and once it took the build, so the two never
; write at once. It reads the file once a millisecond, halting in between:
; the timer runs at 1000 Hz while it waits (and at the BIOS's 18.2 Hz, mode
; 3, again before the build). With cycles=max DOSBox counts halted time as
; idle, not as time it lacked, so the time the keeper keeps DOSBox stopped
; (once it has halted here a while) does not make DOSBox cut its speed. A
; file that cannot be read ends it with errorlevel 1.
;
; The runner holds these bytes (warm_files.cpp); the warm test builds this
; file with nasm and compares: nasm -f bin -o WAIT.COM warm_wait.asm

	cpu 8086
	org 100h

start:
	cld
	mov ah, 4Ah             ; keep 64 KiB (code, data, stack) and free the rest
	mov bx, 1000h
	int 21h
	call name_from_tail
	; The state: the largest free block and the vectors' sum.
	mov ah, 48h
	mov bx, 0FFFFh
	int 21h
	mov [record + 9], bx
	push ds
	xor si, si
	mov ds, si
	xor dx, dx
	mov cx, 512
.sum:
	lodsw
	add dx, ax
	loop .sum
	pop ds
	mov [record + 11], dx
	mov byte [record], 'R'
	mov cx, 13
	call write_record
	mov al, 36h             ; the timer's counter 0: a tick a millisecond
	out 43h, al
	mov ax, 1193            ; 1193182 Hz / 1000
	out 40h, al
	mov al, ah
	out 40h, al

.poll:
	sti
	hlt                     ; until the next tick
	mov ax, 3D00h           ; open for reading
	mov dx, name
	int 21h
	jc failed
	mov bx, ax
	mov ah, 3Fh
	mov cx, 9
	mov dx, record
	int 21h
	pushf
	mov ah, 3Eh
	int 21h
	popf
	jc failed
	cmp ax, 9
	jb .poll
	cmp byte [record], 'G'
	jne .poll

	mov al, 36h             ; the BIOS's timer again: 65536 counts a tick
	out 43h, al
	xor al, al
	out 40h, al
	out 40h, al
	; The host's date and time.
	mov ah, 2Bh
	mov cx, [record + 5]
	mov dx, [record + 7]
	xchg dh, dl             ; DH the month, DL the day
	int 21h
	push ds
	mov ax, 40h
	mov ds, ax
	mov ax, [cs:record + 1]
	mov dx, [cs:record + 3]
	cli
	mov [6Ch], ax
	mov [6Eh], dx
	mov byte [70h], 0       ; no midnight passed
	sti
	pop ds
	mov byte [record], 'W'
	mov cx, 1
	call write_record
	mov ax, 4C00h
	int 21h

failed:
	mov ax, 4C01h
	int 21h

; Writes the first CX bytes of record at the start of the file.
write_record:
	push cx
	mov ax, 3D01h           ; open for writing; the file keeps its length
	mov dx, name
	int 21h
	pop cx
	jc failed
	mov bx, ax
	mov ah, 40h
	mov dx, record
	int 21h
	jc failed
	mov ah, 3Eh
	int 21h
	ret

; Copies the first word of the command tail (at 80h) into name, ASCIIZ.
name_from_tail:
	mov si, 81h
	mov di, name
	mov cl, [80h]
	xor ch, ch
	jcxz .end
.skip:
	lodsb
	cmp al, ' '
	jne .copy
	loop .skip
	jmp .end
.copy:
	cmp al, ' '
	je .end
	cmp al, 0Dh
	je .end
	stosb
	lodsb
	loop .copy
.end:
	mov byte [di], 0
	ret

record times 13 db 0
name times 80 db 0
