; bcd-add.asm - BCD addition with DAA
;
; Adds two four-digit decimal (BCD) numbers, each stored low byte first:
; 4789 at 4100-4101 and 5378 at 4102-4103. DAA turns each binary sum of
; two digit pairs back into two decimal digits and sets the carry for the
; next pair. The sum 10167 goes to 4104-4106, low byte first: 67 01 01.
;
; Run:     ESC G CR CR 4 0 0 0 CR          display: COMAND= (it stops at CF)
; Result:  ESC S CR CR 4 1 0 4 CR          display: 4104  67
;          CR, CR                          4105  01, 4106  01

        ORG  4000H
START:  LXI  H,FIRST    ; HL -> the first number
        MOV  A,M        ; A = its low two digits (89)
        INX  H
        INX  H          ; HL -> the second number
        ADD  M          ; A = 89H + 78H = 01H, CY = 1, AC = 1
        DAA             ; A = 67, CY = 1: 89 + 78 = 167
        STA  SUM        ; low two digits of the sum
        LDA  FIRST+1    ; A = high two digits of the first (47)
        INX  H          ; HL -> 4103 (LDA and INX keep CY)
        ADC  M          ; A = 47H + 53H + CY = 9BH
        DAA             ; A = 01, CY = 1: 47 + 53 + 1 = 101
        STA  SUM+1      ; next two digits of the sum
        MVI  A,0
        ACI  0          ; A = the last carry (00 or 01)
        STA  SUM+2      ; highest digit of the sum
        RST  1          ; stop: back to COMAND=

; Data
        ORG  4100H
FIRST:  DB   89H,47H    ; 4789
SECOND: DB   78H,53H    ; 5378
SUM:    DB   0,0,0      ; the sum goes here

        END  START
