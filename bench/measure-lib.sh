# Sourced by the scripts in bench/ that measure running programs: what they
# read of a process and of the frame statistics file a program writes
# (CORVALEN_FRAME_STATS: "presented=N ns=T", rewritten twice a second).

# CPU nanoseconds used so far by every thread of a process.
cpu_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ s += $1 } END { printf "%.0f\n", s }'; }
# Context switches so far of every thread of a process: how often it woke.
switches() {
  cat /proc/"$1"/task/*/status 2>/dev/null |
    awk '/^(non)?voluntary_ctxt_switches/ { s += $2 } END { print s + 0 }'
}
rss_kb() { awk '/^VmRSS:/ { print $2 }' /proc/"$1"/status; }
rss_mb() { awk '/^VmRSS:/ { printf "%.1f\n", $2 / 1024 }' /proc/"$1"/status; }

# The frames presented, and the program's clock, at the last write of a stats file.
presented() { sed -n 's/.*presented=\([0-9]*\).*/\1/p' "$1" 2>/dev/null | grep . || echo 0; }
stats_ns() { sed -n 's/.*ns=\([0-9]*\).*/\1/p' "$1" 2>/dev/null; }
# Waits for the next write of a stats file and prints its count.
next_count() {
  local before now
  before=$(cat "$1" 2>/dev/null || true)
  for _ in $(seq 60); do
    now=$(cat "$1" 2>/dev/null || true)
    [[ -n "$now" && "$now" != "$before" ]] && break
    sleep 0.02
  done
  presented "$1"
}

# The median of each column of the lines in a file.
medians() {
  local columns i
  columns=$(head -n 1 "$1" | wc -w)
  for i in $(seq "$columns"); do
    cut -d' ' -f"$i" "$1" | sort -g |
      awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
  done | paste -sd' '
}
