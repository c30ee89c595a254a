; block-move.asm - block transfer
;
; Copies the 16 bytes at 4100-410F to 4200-420F, one byte at a time,
; with HL pointing at the source, DE at the destination and C counting.
;
; Run:     ESC G CR CR 4 0 0 0 CR          display: COMAND= (it stops at CF)
; Result:  ESC S CR CR 4 2 0 0 CR          display: 4200  10
;          CR, CR, ...                     4201  21, 4202  32, ... 420F  0F

DEST    EQU  4200H      ; where the block goes
COUNT   EQU  16         ; bytes in the block

        ORG  4000H
START:  LXI  H,SOURCE   ; HL -> source
        LXI  D,DEST     ; DE -> destination
        MVI  C,COUNT    ; C = 16 bytes to copy
LOOP:   MOV  A,M        ; take a byte from the source
        STAX D          ; and put it at the destination
        INX  H          ; next source byte
        INX  D          ; next destination byte
        DCR  C          ; one byte fewer to go
        JNZ  LOOP       ; until all 16 are copied
        RST  1          ; stop: back to COMAND=

; Data: the block to copy
        ORG  4100H
SOURCE: DB   10H,21H,32H,43H
        DB   54H,65H,76H,87H
        DB   98H,0A9H,0BAH,0CBH
        DB   0DCH,0EDH,0FEH,0FH

        END  START
