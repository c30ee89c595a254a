; message.asm - a message on the display
;
; Clears the display through the monitor entry 04EA, then writes the
; characters of a message one by one through the character entry 2078
; (which shows the character in A) until the 00 that ends the message,
; and returns to the monitor through 081C, so the message stays.
;
; Run:     ESC G CR CR 4 0 0 0 CR          display: HELLO 85

CLEAR   EQU  04EAH      ; the monitor's entry that clears the display
SHOWCHR EQU  2078H      ; ... that shows the character in A
MONITOR EQU  081CH      ; ... that goes back to the monitor

        ORG  4000H
START:  CALL CLEAR      ; clear the display
        LXI  H,MSG      ; HL -> the message
NEXT:   MOV  A,M        ; A = next character
        ORA  A          ; 00 ends the message
        JZ   MONITOR    ; done: back to the monitor
        CALL SHOWCHR    ; show the character in A
        INX  H          ; HL -> the character after it
        JMP  NEXT

; Data: the message, at most 8 characters, then 00
MSG:    DB   'HELLO 85',0

        END  START
