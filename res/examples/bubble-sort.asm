; bubble-sort.asm - bubble sort
;
; Sorts the bytes at 4101 upwards into ascending order (as unsigned
; numbers); 4100 holds how many there are (2 or more). Each pass compares
; every neighbouring pair and swaps those out of order; D counts the swaps
; of a pass, and a pass without any swap ends the sort. The program brings
; 8 bytes: 45 12 9A 07 C3 12 80 3F, which become 07 12 12 3F 45 80 9A C3.
;
; Run:     ESC G CR CR 4 0 0 0 CR          display: COMAND= (it stops at CF)
; Result:  ESC S CR CR 4 1 0 1 CR          display: 4101  07
;          CR, CR, ...                     4102  12, 4103  12, ... 4108  C3

        ORG  4000H
PASS:   LXI  H,COUNT    ; HL -> the count
        MOV  C,M        ; C = number of bytes
        DCR  C          ; C = pairs to compare
        INX  H          ; HL -> the first byte
        MVI  D,0        ; D = 0: no swap in this pass yet
NEXT:   MOV  A,M        ; A = this byte
        INX  H          ; HL -> the next byte
        CMP  M          ; this - next (CY: this < next)
        JC   KEEP       ; this < next: in order
        JZ   KEEP       ; this = next: in order
        MOV  E,M        ; swap: E = next
        MOV  M,A        ; next place <- this
        DCX  H          ; HL -> this place
        MOV  M,E        ; this place <- next
        INX  H          ; HL -> the next byte again
        INR  D          ; count the swap
KEEP:   DCR  C          ; one pair fewer in this pass
        JNZ  NEXT       ; compare the next pair
        MOV  A,D        ; any swap in this pass?
        ORA  A
        JNZ  PASS       ; yes: another pass
        RST  1          ; sorted: back to COMAND=

; Data: the count, then the bytes to sort
        ORG  4100H
COUNT:  DB   8
        DB   45H,12H,9AH,07H
        DB   0C3H,12H,80H,3FH

        END  PASS
