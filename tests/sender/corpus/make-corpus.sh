#!/bin/bash
# Makes the corpus of real HPGL with Debian's own programs; the files it writes are committed, so CI needs none of them.
#
#   apt-get install -y --no-install-recommends gnuplot-nox plotutils pstoedit hp2xx ghostscript
#   tests/sender/corpus/make-corpus.sh [OUT_DIR]
#
# Each file is small (a few KB) and shows one way of drawing: see README.md beside this script.
set -euo pipefail
out=${1:-$(dirname "$0")}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# gnuplot's hpgl terminal: a plot with axes, tick labels, a key and two curves.
gnuplot <<GNUPLOT
set terminal hpgl
set output "$out/gnuplot-lines.hpgl"
set title "Kerfline"
set samples 60
plot [0:6.3] sin(x) title "sine", cos(x) with linespoints title "cosine"
GNUPLOT

# plotutils' graph: a curve from numbers, frame and labels; HP-GL/2 with decimals and PA/PR.
seq 0 0.5 10 | awk '{ print $1, ($1 - 5) * ($1 - 5) / 5 }' >"$work/parabola.txt"
graph -T hpgl -X "x" -Y "y" -L "parabola" <"$work/parabola.txt" >"$out/graph-curve.hpgl"

# plotutils' plot: a metafile of circles, arcs and a label (drawn by pic2plot) through plot -T hpgl.
cat >"$work/shapes.pic" <<'PIC'
.PS
circle radius 0.4
arc cw radius 0.5
box wid 0.8 ht 0.4 "label"
line right 0.6 then up 0.4
ellipse wid 0.6 ht 0.3
.PE
PIC
pic2plot -T meta "$work/shapes.pic" >"$work/shapes.meta"
plot -T hpgl "$work/shapes.meta" >"$out/pic2plot-shapes.hpgl"
# The same figure straight from pic2plot, as HP-GL/2's own arcs and circles.
pic2plot -T hpgl "$work/shapes.pic" >"$out/pic2plot-direct.hpgl"
# Original HP-GL (no HP-GL/2): the arcs as the older language draws them.
HPGL_VERSION=1.5 pic2plot -T hpgl "$work/shapes.pic" >"$out/pic2plot-hpgl15.hpgl"

# pstoedit: a small PostScript page of text outlines and a curved path.
cat >"$work/outline.ps" <<'PS'
%!PS
/Helvetica-Bold findfont 48 scalefont setfont
72 600 moveto (Kerf) true charpath stroke
newpath 100 400 moveto 200 500 300 300 400 400 curveto stroke
newpath 300 200 60 0 270 arc closepath stroke
showpage
PS
pstoedit -q -f hpgl "$work/outline.ps" "$out/pstoedit-outline.hpgl" 2>/dev/null

# hp2xx reads HPGL and writes it back in its own form.
hp2xx -q -m hpgl -f "$out/hp2xx-rewritten.hpgl" "$out/pic2plot-hpgl15.hpgl" >/dev/null

ls -l "$out"/*.hpgl
