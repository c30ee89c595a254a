; count.asm - a count on the display, with a delay between steps
;
; Shows the digits 0 to 9 one after the other and returns to the monitor
; with 9 on the display. Between two steps a delay loop counts DE down
; from 6400H: each turn takes 24 clock states (DCX 6, MOV 4, ORA 4,
; JNZ 10), so 25,600 turns take 614,400 states, 0.2 s on a 3.072 MHz
; kit. The simulator runs much faster than that unless it runs at the
; kit's own speed; then each digit stays about 0.2 s.
;
; Run:     ESC G CR CR 4 0 0 0 CR          display: 0, 1, 2, ... 9

CLEAR   EQU  04EAH      ; the monitor's entry that clears the display
SHOWCHR EQU  2078H      ; ... that shows the character in A
MONITOR EQU  081CH      ; ... that goes back to the monitor
TURNS   EQU  6400H      ; turns of the delay loop: 25,600

        ORG  4000H
START:  MVI  B,'0'      ; B = the digit to show
SHOW:   CALL CLEAR      ; clear the display
        MOV  A,B
        CALL SHOWCHR    ; show the digit
        LXI  D,TURNS    ; delay: DE = 25,600 turns
DELAY:  DCX  D          ; one turn fewer
        MOV  A,D
        ORA  E          ; DE = 0?
        JNZ  DELAY      ; no: go on waiting
        INR  B          ; next digit
        MOV  A,B
        CPI  '9'+1      ; past '9'?
        JNZ  SHOW       ; no: show it
        JMP  MONITOR    ; back to the monitor; 9 stays

        END  START
