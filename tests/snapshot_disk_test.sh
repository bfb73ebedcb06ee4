#!/usr/bin/env bash
# What a snapshot does on the disk, seen by strace: every file is flushed before it is renamed
# into place, and the folder is flushed after the last rename, so the new names outlast a crash.
#   snapshot_disk_test.sh QELM SAMPLES
set -u
qelm="$1"
samples="$2"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf 'open %s/speech.wav\nsnapshot %s/snap\n' "$samples" "$work" > "$work/script"
# LeakSanitizer cannot work under a tracer: in a sanitizer build the leak check is left to the other tests.
ASAN_OPTIONS=detect_leaks=0 strace -f -qq -e trace=openat,rename,renameat,renameat2,fsync,fdatasync -o "$work/trace" \
  timeout 60 "$qelm" --batch "$work/script" > /dev/null 2>&1 || { echo "FAIL: qelm: status $?"; exit 1; }
python3 - "$work/trace" "$work/snap" <<'PY'
import re, sys
trace, folder = sys.argv[1], sys.argv[2]
lines = [re.sub(r"^\d+ +", "", l) for l in open(trace)]
renames = [i for i, l in enumerate(lines) if l.startswith("rename") and folder in l and " = 0" in l]
assert len(renames) == 8, "%d renames into the folder" % len(renames)
flushed = set()
for i, l in enumerate(lines[:renames[0]]):
    m = re.match(r'openat\(AT_FDCWD, "%s/\.[^"]+\.tmp", .*\) = (\d+)' % re.escape(folder), l)
    if m:
        fd = m.group(1)
        assert any(re.match(r"fsync\(%s\) += 0" % fd, x) for x in lines[i:renames[0]]), "a file renamed before it was flushed"
        flushed.add(fd)
assert len(flushed) == 8, "%d files flushed" % len(flushed)
after = lines[renames[-1]:]
dirs = [m.group(1) for l in after for m in [re.match(r'openat\(AT_FDCWD, "%s", O_RDONLY[^)]*O_DIRECTORY[^)]*\) = (\d+)' % re.escape(folder), l)] if m]
assert dirs, "the folder is not opened after the renames"
assert any(re.match(r"fsync\(%s\) += 0" % dirs[0], l) for l in after), "the folder is not flushed after the renames"
print("8 files flushed, then renamed, then the folder flushed")
PY
status=$?
[ "$status" -eq 0 ] && echo "1 passed, 0 failed" || echo "0 passed, 1 failed"
exit "$status"
