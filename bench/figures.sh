# Sourced by the benchmark scripts: the median of the numbers on standard input, the ratio of two figures
# ("?" when either is not a positive number), and the load average now.
median() { sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {if (a + 0 > 0 && b + 0 > 0) printf "%.2fx", a / b; else print "?"}'; }
load() { cut -d' ' -f1-3 /proc/loadavg; }
