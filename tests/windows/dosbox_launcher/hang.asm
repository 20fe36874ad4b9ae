; SPDX-License-Identifier: MIT
; A DOS program that never ends: it waits for interrupt after interrupt.
	org 100h
spin:	sti
	hlt
	jmp spin
