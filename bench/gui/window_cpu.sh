# Shared by the window CPU benchmarks (sourced, not run): the CPU a process
# has used, starting a program and waiting for its window, stopping it, and
# min/median/max of a column of numbers. The caller sets program_pid empty
# and runs an X server with DISPLAY set.

# CPU nanoseconds of every thread of a process so far.
cpu_ns() {
  local sum=0 ns _ task
  for task in /proc/"$1"/task/*/schedstat; do
    read -r ns _ <"$task" 2>/dev/null || continue
    sum=$((sum + ns))
  done
  echo "$sum"
}

# Starts a program and waits for its visible window; sets program_pid, window.
start() {
  local title=$1
  shift
  "$@" >/dev/null 2>&1 &
  program_pid=$!
  window=
  for _ in $(seq 2000); do
    window=$(xdotool search --onlyvisible --name "$title" 2>/dev/null | head -n1)
    [[ -n $window ]] && break
    sleep 0.005
  done
  [[ -n $window ]] || { echo "no window for $*" >&2; exit 1; }
  sleep 0.5
}

stop() {
  kill "$program_pid" 2>/dev/null
  wait "$program_pid" 2>/dev/null
  program_pid=
}

stats() { sort -g | awk '{a[NR]=$1} END {printf "min %s  median %s  max %s", a[1], a[int((NR+1)/2)], a[NR]}'; }
