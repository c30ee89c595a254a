#!/bin/sh
# Draws the pictures of the kit with ImageMagick:
#   title.png      the 427 x 326 title card shown at start-up
#   tavro-128.png  the icon for the desktop entry
#   tavro.png      the 32 x 32 window icon
# Run from anywhere: ./res/make-pictures.sh (writes beside this script).
set -eu

cd "$(dirname "$0")"

FONTDIR=/usr/share/fonts/truetype
SANS_BOLD=$FONTDIR/dejavu/DejaVuSans-Bold.ttf
SANS=$FONTDIR/dejavu/DejaVuSans.ttf
MONO_BOLD=$FONTDIR/dejavu/DejaVuSansMono-Bold.ttf
SERIF_BOLD=$FONTDIR/liberation/LiberationSerif-Bold.ttf

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Reproducible files: no time stamps or other chunks that change per run.
STRIP="-depth 8 -strip -define png:exclude-chunks=date,time"

# ---------------------------------------------------------------- title card
W=427
H=326

# Board: a dark green circuit board with a few copper traces and pads.
convert -size ${W}x${H} gradient:'#12402f'-'#061a13' \
    -fill none -stroke '#1d5a43' -strokewidth 2 \
    -draw "polyline 0,40 60,40 80,60 80,120" \
    -draw "polyline 427,30 370,30 350,50 350,118" \
    -draw "polyline 0,300 22,300 22,210" \
    -draw "polyline 427,300 405,300 405,210" \
    -draw "line 120,312 300,312" \
    -draw "polyline 300,312 312,300 330,300" \
    -draw "line 0,200 18,200" \
    -draw "line 409,200 427,200" \
    -fill '#1d5a43' -stroke none \
    -draw "circle 80,120 80,125" \
    -draw "circle 350,118 350,123" \
    -draw "circle 22,210 22,215" \
    -draw "circle 405,210 405,215" \
    -draw "circle 120,312 120,316" \
    -draw "circle 330,300 330,304" \
    "$tmp/board.png"

# The name, with a soft shadow.
convert -size ${W}x${H} xc:none \
    -font "$SERIF_BOLD" -pointsize 66 -gravity north \
    -fill '#00000090' -annotate +3+17 'Tavro' \
    -blur 0x3 \
    -fill '#f3e7c4' -annotate +0+14 'Tavro' \
    -font "$SANS" -pointsize 16 -fill '#cfe6d8' \
    -annotate +0+92 'The 8085 Microprocessor Simulator' \
    "$tmp/name.png"

# Separator line under the subtitle.
convert -size ${W}x${H} xc:none -stroke '#c9a45a' -strokewidth 1 \
    -draw "line 120,122 307,122" "$tmp/rule.png"

# The LED display: a dark panel with glowing red characters.
PX=44; PY=134; PW=339; PH=58
convert -size ${W}x${H} xc:none \
    -fill '#00000080' -draw "roundrectangle $((PX+3)),$((PY+4)) $((PX+PW+3)),$((PY+PH+4)) 4,4" \
    -blur 0x2 \
    -fill '#0b0b0b' -draw "roundrectangle $((PX-4)),$((PY-4)) $((PX+PW+4)),$((PY+PH+4)) 5,5" \
    -fill '#202020' -draw "rectangle $PX,$PY $((PX+PW)),$((PY+PH))" \
    "$tmp/panel.png"
LED_TEXT='COMAND='
convert -size ${W}x${H} xc:none -font "$MONO_BOLD" -pointsize 40 \
    -gravity northwest -fill '#ff1a1a' -annotate +70+139 "$LED_TEXT" \
    "$tmp/led.png"
convert "$tmp/led.png" -channel A -blur 0x6 -evaluate multiply 0.9 +channel \
    "$tmp/ledglow.png"

# The keypad: three rows of eight keys, as on the kit.
KW=34; KH=22; GAP=8; ROW0=210; RGAP=8
KX0=$(( (W - (8 * KW + 7 * GAP)) / 2 ))
keys="0 2 4 7 A D M ESC
1 3 5 8 B E S G
SHF CTL 6 9 C F P CR"
draw_shadow=""
draw_keys=""
draw_labels=""
row=0
echo "$keys" | {
    while read -r line; do
        col=0
        for k in $line; do
            x=$((KX0 + col * (KW + GAP)))
            y=$((ROW0 + row * (KH + RGAP)))
            draw_shadow="$draw_shadow roundrectangle $((x+1)),$((y+2)) $((x+KW+1)),$((y+KH+2)) 3,3"
            case $k in
                ESC|CR|SHF|CTL|S|G|M|P) fill='#3a3f44'; text='#f0f0f0' ;;
                *) fill='#e6e2d6'; text='#1b1b1b' ;;
            esac
            draw_keys="$draw_keys fill '$fill' roundrectangle $x,$y $((x+KW)),$((y+KH)) 3,3"
            cx=$((x + KW / 2))
            cy=$((y + KH / 2))
            if [ ${#k} -gt 1 ]; then size=9; else size=12; fi
            draw_labels="$draw_labels fill '$text' font-size $size text $((cx - W / 2)),$((cy - H / 2)) '$k'"
            col=$((col + 1))
        done
        row=$((row + 1))
    done
    # Offsets in "text" are from the centre because of -gravity center.
    convert -size ${W}x${H} xc:none \
        -fill '#00000070' -draw "$draw_shadow" -blur 0x1.5 \
        -stroke '#0c0c0c' -strokewidth 1 -draw "$draw_keys" \
        -stroke none -font "$SANS_BOLD" -gravity center -draw "$draw_labels" \
        "$tmp/keys.png"
}

# Everything together.
convert "$tmp/board.png" "$tmp/name.png" -composite \
    "$tmp/rule.png" -composite \
    "$tmp/panel.png" -composite \
    "$tmp/ledglow.png" -composite "$tmp/led.png" -composite \
    "$tmp/keys.png" -composite \
    -bordercolor '#c9a45a' -border 0 \
    -fill none -stroke '#c9a45a' -strokewidth 1 -draw "rectangle 4,4 $((W-5)),$((H-5))" \
    -alpha off $STRIP -define png:color-type=2 title.png

# ---------------------------------------------------------------- icon
# A little kit: green board, red display reading "85", a row of keys.
S=128
convert -size ${S}x${S} xc:none \
    -fill '#0d3a2a' -stroke '#04140e' -strokewidth 4 \
    -draw "roundrectangle 4,4 123,123 18,18" \
    -stroke none -fill '#0a0a0a' -draw "roundrectangle 16,16 111,66 6,6" \
    -fill '#202020' -draw "rectangle 20,20 107,62" \
    "$tmp/icon-base.png"
convert -size ${S}x${S} xc:none -font "$MONO_BOLD" -pointsize 46 \
    -gravity northwest -fill '#ff2020' -annotate +36+14 '85' "$tmp/icon-led.png"
convert "$tmp/icon-led.png" -channel A -blur 0x4 +channel "$tmp/icon-glow.png"
convert -size ${S}x${S} xc:none -fill '#e6e2d6' -stroke '#04140e' -strokewidth 2 \
    -draw "roundrectangle 16,78 40,96 3,3" \
    -draw "roundrectangle 52,78 76,96 3,3" \
    -draw "roundrectangle 88,78 112,96 3,3" \
    -draw "roundrectangle 16,102 40,114 3,3" \
    -draw "roundrectangle 52,102 76,114 3,3" \
    -fill '#3a3f44' -draw "roundrectangle 88,102 112,114 3,3" \
    "$tmp/icon-keys.png"
convert "$tmp/icon-base.png" "$tmp/icon-glow.png" -composite \
    "$tmp/icon-led.png" -composite "$tmp/icon-keys.png" -composite \
    $STRIP tavro-128.png
convert tavro-128.png -filter Lanczos -resize 32x32 -unsharp 0x0.6 \
    $STRIP tavro.png
