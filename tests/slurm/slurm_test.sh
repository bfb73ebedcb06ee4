#!/usr/bin/env bash
# The Slurm recipe on a real Slurm: a single-node cluster of the test's own (munged, slurmctld and
# slurmd from Debian's packages, everything in the build folder, on ports of its own), a job array
# of three tasks running scripts/slurm_overviews.sh, then the merge, which must equal one unsharded
# run's index. The daemons are stopped by their process ids. Needs root; skipped otherwise.
#   slurm_test.sh QELM FOLDER
set -u
qelm=$(realpath "$1")
dir=$(realpath -m "$2")
root=$(cd "$(dirname "$0")/../.." && pwd)
if [ "$(id -u)" -ne 0 ]; then
  echo "skipped: the test starts munged, slurmctld and slurmd, which needs root"
  exit 0
fi
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pids=()
stop_daemons() {
  for pidfile in "$dir"/slurmd.pid "$dir"/slurmctld.pid "$dir"/munged.pid; do
    [ -s "$pidfile" ] || continue
    local pid
    pid=$(cat "$pidfile")
    kill -TERM "$pid" 2>/dev/null
    for _ in $(seq 200); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
    kill -KILL "$pid" 2>/dev/null
  done
}
trap stop_daemons EXIT
rm -rf "$dir" && mkdir -p "$dir"/state "$dir"/spool "$dir"/work
chmod 700 "$dir"
host=$(hostname -s)

# munge: a key of the test's own, its socket, pid, log and seed in the folder.
dd if=/dev/urandom of="$dir/munge.key" bs=1024 count=1 status=none && chmod 600 "$dir/munge.key"
munged --force --socket="$dir/munge.socket" --key-file="$dir/munge.key" --pid-file="$dir/munged.pid" \
  --log-file="$dir/munged.log" --seed-file="$dir/munged.seed" || { echo "FAIL: munged does not start"; exit 1; }

cat > "$dir/slurm.conf" <<CONF
ClusterName=qelmtest
SlurmctldHost=$host
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
AuthInfo=socket=$dir/munge.socket
SlurmctldPort=17817
SlurmdPort=17818
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
MpiDefault=none
ReturnToService=2
StateSaveLocation=$dir/state
SlurmdSpoolDir=$dir/spool
SlurmctldPidFile=$dir/slurmctld.pid
SlurmdPidFile=$dir/slurmd.pid
SlurmctldLogFile=$dir/slurmctld.log
SlurmdLogFile=$dir/slurmd.log
JobCompType=jobcomp/none
AccountingStorageType=accounting_storage/none
NodeName=$host CPUs=$(nproc) State=UNKNOWN
PartitionName=qelm Nodes=$host Default=YES MaxTime=INFINITE State=UP
CONF
export SLURM_CONF="$dir/slurm.conf"
slurmctld -f "$SLURM_CONF" || { echo "FAIL: slurmctld does not start: $(tail -5 "$dir/slurmctld.log")"; exit 1; }
slurmd -f "$SLURM_CONF" || { echo "FAIL: slurmd does not start: $(tail -5 "$dir/slurmd.log")"; exit 1; }
deadline=$((SECONDS + 60))
until [ "$(sinfo -h -o %T 2>/dev/null)" = "idle" ]; do
  [ $SECONDS -lt $deadline ] || { echo "FAIL: the node is not idle: $(sinfo 2>&1; tail -5 "$dir/slurmd.log")"; exit 1; }
  sleep 0.1
done

# A corpus of six files, one of them damaged, and the recipe run as a job array of three tasks.
cd "$dir/work" || exit 1
for i in 1 2 3 4 5; do sox -n -r 44100 -c 2 "tone$i.flac" synth $i sine $((200 * i)) vol 0.5; done
head -c 2000 /dev/urandom > damaged.wav
ls "$PWD"/*.flac "$PWD"/damaged.wav > list
sbatch --wait --array=0-2 --output="$dir/task-%a.out" --export=ALL,QELM="$qelm" \
  "$root/scripts/slurm_overviews.sh" list shards > /dev/null
for i in 0 1 2; do [ -s "shards/index-$i-of-3.jsonl" ] || fail "task $i wrote no index: $(cat "$dir/task-$i.out")"; done
"$qelm" --overviews list shards --merge > merge.out
[ $? -eq 3 ] || fail "the merge does not count the damaged file as failed: $(cat merge.out)"
"$qelm" --overviews list one > /dev/null
cmp -s one/index.jsonl shards/index.jsonl || fail "the merged index differs from one run's: $(diff one/index.jsonl shards/index.jsonl | head -3)"
cmp -s one/index.csv shards/index.csv || fail "the merged CSV differs from one run's"
for f in "$PWD"/*.flac; do cmp -s "one$f.json" "shards$f.json" || fail "$f: the overview differs"; done

[ $failures -eq 0 ] && echo "slurm: a job array of three shards, merged, equals one run"
exit $((failures > 0))
