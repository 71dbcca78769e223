#!/usr/bin/env bash
# `sndload write` of a card image onto a loop device presented as a card
# (a prepared sysfs tree, --sysroot), with and without the read-back, against
# `dd bs=16K conv=fsync` onto the same device; best of 3 runs each, the image
# in the page cache for all; and what `sndload check` (the capacity probe
# every write runs first) takes on that card. Needs root (losetup); skipped
# otherwise.
set -euo pipefail
build=$(realpath "${1:-build}")
megabytes=${CARD_BENCH_MB:-512}

# The loader program itself, as a user runs it.
sndload="$build/loader/sndload"
if [ ! -x "$sndload" ]; then
  echo "card bench: skipped, $sndload is not built"
  exit 0
fi

tmp=$(mktemp -d "${TMPDIR:-/tmp}/card-bench.XXXXXX")
loop=""
cleanup() {
  if [ -n "$loop" ]; then losetup -d "$loop" 2>/dev/null || true; fi
  rm -rf "$tmp"
}
trap cleanup EXIT

truncate -s $((megabytes + 64))M "$tmp/card.img"
if ! loop=$(losetup --find --show "$tmp/card.img" 2>/dev/null); then
  loop=""
  echo "card bench: skipped, losetup is not permitted here"
  exit 0
fi
devnum=$(printf '%d:%d' "0x$(stat -c %t "$loop")" "0x$(stat -c %T "$loop")")

# The loop device as card sdz on a USB reader.
root="$tmp/root"
bus="pci0000:00/0000:00:14.0/usb1/1-1/1-1:1.0/host6/target6:0:0/6:0:0:0"
mkdir -p "$root/sys/devices/$bus/block/sdz/device" "$root/sys/block" "$root/proc/self" "$root/dev"
echo $(( (megabytes + 64) * 2048 )) > "$root/sys/devices/$bus/block/sdz/size"
echo 1 > "$root/sys/devices/$bus/block/sdz/removable"
echo 0 > "$root/sys/devices/$bus/block/sdz/ro"
echo "$devnum" > "$root/sys/devices/$bus/block/sdz/dev"
echo Bench > "$root/sys/devices/$bus/block/sdz/device/vendor"
ln -s "../devices/$bus/block/sdz" "$root/sys/block/sdz"
: > "$root/proc/self/mountinfo"
printf 'Filename\tType\tSize\tUsed\tPriority\n' > "$root/proc/swaps"
ln -s "$loop" "$root/dev/sdz"

# A whole card image (model A, header and directory without voices), the
# rest random bytes past its last record.
python3 - "$tmp/card.bix" "$megabytes" <<'PY'
import os, sys
path, mb = sys.argv[1], int(sys.argv[2])
with open(path, "wb") as f:
    header = b"TRVL" + bytes([0, 0, 0, 0, 0, 1, 0])
    f.write(header + bytes(16384 - len(header)) + b"\xff" * 16384)
    block = os.urandom(1 << 20)
    f.write(block[32768:])
    for _ in range(mb - 1):
        f.write(block)
PY
cat "$tmp/card.bix" > /dev/null

python3 - "$sndload" "$root" "$loop" "$tmp/card.bix" "$megabytes" <<'PY'
import subprocess, sys, time
sndload, root, loop, image, mb = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4], int(sys.argv[5])
runs = {
    "dd bs=16K conv=fsync": ["dd", f"if={image}", f"of={loop}", "bs=16K", "conv=fsync", "status=none"],
    "sndload write --no-verify": [sndload, "write", "--sysroot", root, "--device", "/dev/sdz", image, "--yes",
                                  "--no-verify"],
    "sndload write": [sndload, "write", "--sysroot", root, "--device", "/dev/sdz", image, "--yes"],
    "sndload check": [sndload, "check", "--sysroot", root, "--device", "/dev/sdz"],
}
best = {name: float("inf") for name in runs}
for _ in range(3):
    for name, cmd in runs.items():
        # A card that held this very image would be left as it is: each run
        # starts from a card without one.
        subprocess.run(["dd", "if=/dev/zero", f"of={loop}", "bs=512", "count=1", "conv=fsync", "status=none"],
                       check=True)
        start = time.perf_counter()
        proc = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        elapsed = time.perf_counter() - start
        if proc.returncode != 0:
            sys.exit(f"{name} failed: {proc.stdout.decode()} {proc.stderr.decode()}")
        best[name] = min(best[name], elapsed)
for name, t in best.items():
    print(f"{name:28s} {t:6.2f} s  {mb / t:7.1f} MiB/s")
dd, plain, verified = best["dd bs=16K conv=fsync"], best["sndload write --no-verify"], best["sndload write"]
print(f"time without verify / dd:       {plain / dd:.2f} (target at most 1.12)")
print(f"time with verify / dd:          {verified / dd:.2f} (target at most 2.0)")
print(f"capacity probe (sndload check): {best['sndload check']:.2f} s (target at most 2)")
PY
