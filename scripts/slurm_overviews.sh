#!/usr/bin/env bash
#SBATCH --job-name=qelm-overviews
#SBATCH --cpus-per-task=1
# The overviews of the files a list names, one shard an array task, into one output folder:
#   sbatch --array=0-(N-1) scripts/slurm_overviews.sh LIST OUTDIR
# and, once every task has ended:
#   qelm --overviews LIST OUTDIR --merge
# QELM names the program when it is not on the nodes' PATH. A task run again skips what is done.
set -euo pipefail
if [ $# -ne 2 ] || [ -z "${SLURM_ARRAY_TASK_ID:-}" ]; then
  echo "usage: sbatch --array=0-(N-1) $0 LIST OUTDIR" >&2
  exit 2
fi
exec "${QELM:-qelm}" --overviews "$1" "$2" --shard "$SLURM_ARRAY_TASK_ID/$SLURM_ARRAY_TASK_COUNT"
