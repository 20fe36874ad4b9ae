; SPDX-License-Identifier: MIT
; A DOS program that ends at once with the errorlevel LEVEL
; (nasm -f bin -DLEVEL=N).
	org 100h
	mov ax, 4C00h | LEVEL
	int 21h
