#!/usr/bin/env bash
# Runs the code blocks of the authoring guide's last section ("A small show from
# nothing") in a folder of their own, with the tools of this build, then checks what the
# guide promises: --check finds no problem, the show plays to its end without a message,
# and its two frames show the title and the text.
# Usage: run_guide_example.sh GUIDE.md BIN_DIR
set -euo pipefail
guide=$1
bin=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 - "$guide" "$work/steps.sh" <<'PY'
import re, sys
text = open(sys.argv[1]).read()
section = text[text.index("## 10. A small show from nothing"):]
open(sys.argv[2], "w").write("\n".join(re.findall(r"```\n(.*?)```", section, flags=re.S)))
PY
# The guide's folder and tools, as this run has them; the windowed play is left out.
sed -i -e "s|/tmp/myshow|$work/show|g" -e "s|^B=.*|B=$bin|" -e 's|^\$B/zep01 --data .* --no-dialog$|:|' "$work/steps.sh"
(cd "$work" && bash -e steps.sh) > "$work/out.txt" 2>&1 || { cat "$work/out.txt"; echo "the guide's steps failed"; exit 1; }
grep -q "check: 0 problems" "$work/out.txt" || { cat "$work/out.txt"; echo "--check found problems"; exit 1; }
cd "$work/show"
"$bin/zep01" --data . --headless > run.out 2> run.err || { cat run.err; echo "the show did not play to its end"; exit 1; }
[ ! -s run.err ] || { cat run.err; echo "the show printed messages"; exit 1; }
# Frames: the orange title in the middle of the screen, the white and yellow text above
# the room. Mean brightness of a region as a crude "something is there".
bright() { convert "$1" -crop "$2" -colorspace Gray -format '%[fx:int(mean*255)]' info:; }
[ "$(bright title.png 300x50+170+215)" -gt 40 ] || { echo "no title in title.png"; exit 1; }
[ "$(bright text.png 120x50+200+150)" -gt 40 ] || { echo "no text in text.png"; exit 1; }
[ "$(bright title.png 640x100+0+380)" -lt 30 ] || { echo "title.png is not dark below the title"; exit 1; }
echo "the guide's example show plays"
