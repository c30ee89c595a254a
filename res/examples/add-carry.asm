; add-carry.asm - 8-bit addition with carry
;
; Adds the two bytes at 4100 and 4101. The sum goes to 4102 and the carry
; out of bit 7 (00 or 01) to 4103. The program brings 9C and A5:
; 9C + A5 = 141, so 4102 gets 41 and 4103 gets 01. Put other numbers at
; 4100 and 4101 with substitute memory and run it again.
;
; Run:     ESC G CR CR 4 0 0 0 CR          display: COMAND= (it stops at CF)
; Result:  ESC S CR CR 4 1 0 2 CR          display: 4102  41
;          CR                              display: 4103  01

        ORG  4000H
START:  LXI  H,NUMBERS  ; HL -> the first number
        MOV  A,M        ; A = first number
        INX  H          ; HL -> the second number
        ADD  M          ; A = A + second, CY = carry out
        INX  H          ; HL -> the sum (INX keeps the flags)
        MOV  M,A        ; the sum to 4102
        MVI  A,0        ; A = 0 (MVI keeps the flags)
        ACI  0          ; A = 0 + 0 + CY
        INX  H          ; HL -> the carry
        MOV  M,A        ; the carry to 4103
        RST  1          ; stop: back to COMAND=

; Data
        ORG  4100H
NUMBERS: DB  9CH,0A5H   ; the two numbers
        DB   0,0        ; the sum and the carry go here

        END  START
