# Sourced by run.sh and start.sh: the example installation runs once per tree.
#
# hold_example_lock <tree> <builds|runs>: takes the lock <tree>/example.lock on descriptor 9 and notes in it
# this script's pid and what it does, or refuses, naming what holds the lock, in one line on standard error
# in the interface's language, and exits 75 as every start refused beside another does. The example's
# folder is made anew at every start, so a second start would empty it under the running one. run.sh takes
# the lock before it builds, so that a second start refuses at once instead of building the same tree, and
# start.sh keeps it from run.sh. The lock is held by the script, by the build run.sh starts and by the
# program and devices start.sh starts (they work in the folder), and goes with the last of them: it is never
# left behind by a run that ended.
source "$(dirname "${BASH_SOURCE[0]}")/lock-holders.sh"
source "$(dirname "${BASH_SOURCE[0]}")/held-store.sh"

hold_example_lock() {
  local lock=$1/example.lock holders
  # Started by run.sh, start.sh has it on descriptor 9 already: opened anew, it would be free for a moment.
  [[ /proc/$$/fd/9 -ef $lock ]] || exec 9<>"$lock"
  if ! flock -n 9; then
    holders=$(lock_holders "$lock")
    # Holders that are ending, or ended while they were looked for, let go of it in a moment.
    if [[ -n "$holders" ]] || ! wait_for_lock 9 -w 5; then
      example_refusal "$1" "$holders" >&2
      exit "$store_held_exit"
    fi
  fi
  echo "$$ $2" >"$lock"
}

# What a start says when the lock is held by other processes, given as lock_holders names them: in the
# interface's language (Chinese), as the program's own refusals.
example_refusal() {
  local me=${0##*/} folder=$1/example holders=$2 pid= what= pids= line listed= them=它
  # A second start would empty the folder: this one goes no further.
  local why="再启动一个会清空该文件夹，本次启动不再继续"
  read -r pid what <"$1/example.lock" || true
  if [[ -n "$pid" ]] && grep -q "^pid $pid:" <<<"$holders"; then
    if [[ "$what" == builds ]]; then
      echo "$me: 示例安装正在启动（进程号 $pid，仍在构建），文件夹 $folder；$why；请先停止它：在它的终端按 Ctrl+C，或 kill -TERM $pid"
    else
      echo "$me: 示例安装已在运行（进程号 $pid），文件夹 $folder；$why；请先停止它：在它的终端按 Ctrl+C，或 kill -TERM $pid"
    fi
  elif [[ -n "$holders" ]]; then
    # The start that took it was killed; what it started still works in the folder.
    while IFS= read -r line; do
      line=${line#pid }
      pids+=${pids:+ }${line%%:*}
      listed+=${listed:+；}"进程号 ${line%%:*}：${line#*: }"
    done <<<"$holders"
    [[ "$pids" != *" "* ]] || them=它们
    echo "$me: 示例安装的文件夹 $folder 仍被先前一次启动${pid:+（进程号 $pid，已结束）}留下的进程使用：$listed，本次启动不再继续；请先停止$them：kill -TERM $pids"
  else
    echo "$me: 示例安装的文件夹 $folder 正被本用户看不到的进程使用${pid:+（由进程号 $pid 启动）}，本次启动不再继续；请先停止它"
  fi
}
