#!/usr/bin/env bash
# Cards back into the table, as ratios measured in one run:
# - `sndload read` of a 256 MiB image from a loop device presented as a card
#   (a prepared sysfs tree, --sysroot) against `dd if=DEVICE of=FILE bs=1M
#   count=... iflag=direct` of the same bytes (target: at most 1.2 times);
# - `sndload extract` of a 1 GB Тарвел-Б image (250 voices of 4 MB) against
#   `cat` of the same bytes into a file (target: at most 1.3 times).
# The loop device reads its backing file past the page cache (--direct-io),
# as a card is read, and both copies of the first pair go to /dev/shm; the
# image file of the second pair is in the page cache
# for both. `extract` syncs every file it writes before its name appears
# (every output goes through the atomic writer) and `cat` syncs nothing, so
# the second pair also shows `cat` followed by `sync -d` of its copy. Every
# time is the best of 3, the commands of a pair taking turns. Loop devices
# need root: the read pair is skipped otherwise. The files go to $TMPDIR (or
# /tmp); EXTRACT_BENCH_DIR=/dev/shm measures without a disk.
set -euo pipefail
build=$(realpath "${1:-build}")
sndload="$build/loader/sndload"
megabytes=${READ_BENCH_MB:-256}
voices=${EXTRACT_BENCH_VOICES:-250}
bytes=${EXTRACT_BENCH_VOICE_BYTES:-4000000}

tmp=$(mktemp -d "${EXTRACT_BENCH_DIR:-${TMPDIR:-/tmp}}/extract-bench.XXXXXX")
loop=""
cleanup() {
  if [ -n "$loop" ]; then losetup -d "$loop" 2>/dev/null || true; fi
  rm -rf "$tmp"
}
trap cleanup EXIT

# Voice files of random data (4-bit ADPCM headers) and the lists of them.
python3 - "$tmp" "$voices" "$bytes" "$megabytes" <<'PY'
import os, struct, sys
folder, count, size, mb = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
def voice(path, size, data):
    samples = size * 2
    header = b"TRVL" + struct.pack("<iiiB", size, samples, samples * 20 // 441, 0)
    with open(path, "wb") as f:
        f.write(header + bytes(512 - len(header)) + data[:size])
data = os.urandom(size)
with open(os.path.join(folder, "big.txt"), "w") as big:
    for i in range(count):
        voice(os.path.join(folder, f"voice{i:03d}.trv"), size, data)
        big.write(f"voice{i:03d}.trv\n")
# The read image: voices of 4 MiB up to the size asked for, the directory
# and fill included.
small = 4 << 20
with open(os.path.join(folder, "read.txt"), "w") as lst:
    for i in range(mb * (1 << 20) // (small + 512) - 1):
        voice(os.path.join(folder, f"read{i:03d}.trv"), small, os.urandom(small))
        lst.write(f"read{i:03d}.trv\n")
PY
"$sndload" build --model B --list "$tmp/big.txt" --output "$tmp/big.bix" > /dev/null
"$sndload" build --model A --list "$tmp/read.txt" --output "$tmp/read.bix" > /dev/null
rm -f "$tmp"/voice*.trv "$tmp"/read*.trv

sysroot=""
if loop=$(losetup --find --show --direct-io=on "$tmp/read.bix" 2>/dev/null); then
  devnum=$(printf '%d:%d' "0x$(stat -c %t "$loop")" "0x$(stat -c %T "$loop")")
  # The loop device as card sdz on a USB reader, of the image's size and
  # 64 MiB more: what lies past the image is not read.
  truncate -s +64M "$tmp/read.bix"
  losetup -c "$loop"
  sysroot="$tmp/root"
  bus="pci0000:00/0000:00:14.0/usb1/1-1/1-1:1.0/host6/target6:0:0/6:0:0:0"
  mkdir -p "$sysroot/sys/devices/$bus/block/sdz/device" "$sysroot/sys/block" "$sysroot/proc/self" "$sysroot/dev"
  blockdev --getsz "$loop" > "$sysroot/sys/devices/$bus/block/sdz/size"
  echo 1 > "$sysroot/sys/devices/$bus/block/sdz/removable"
  echo 0 > "$sysroot/sys/devices/$bus/block/sdz/ro"
  echo "$devnum" > "$sysroot/sys/devices/$bus/block/sdz/dev"
  echo Bench > "$sysroot/sys/devices/$bus/block/sdz/device/vendor"
  ln -s "../devices/$bus/block/sdz" "$sysroot/sys/block/sdz"
  : > "$sysroot/proc/self/mountinfo"
  printf 'Filename\tType\tSize\tUsed\tPriority\n' > "$sysroot/proc/swaps"
  ln -s "$loop" "$sysroot/dev/sdz"
else
  loop=""
  echo "read bench: skipped, losetup is not permitted here"
fi

python3 - "$sndload" "$tmp" "$loop" "$sysroot" <<'PY'
import os, shutil, subprocess, sys, time
sndload, tmp, loop, sysroot = sys.argv[1:5]

def timed(cmd, stdout=subprocess.DEVNULL, before=None):
    if before:
        before()
    start = time.perf_counter()
    proc = subprocess.run(cmd, stdout=stdout, stderr=subprocess.PIPE)
    elapsed = time.perf_counter() - start
    if proc.returncode != 0:
        sys.exit(f"{cmd[0]} failed: {proc.stderr.decode(errors='replace')}")
    return elapsed

def pair(*runs_of, runs=3):
    best = [float("inf")] * len(runs_of)
    for _ in range(runs):
        for i, run in enumerate(runs_of):
            best[i] = min(best[i], run())
    return best

if loop:
    image = os.path.join(tmp, "read.bix")
    # Both copies go to memory where there is a memory file system: the
    # pair measures reading the card, not the disk the copy lands on (dd
    # leaves its copy unsynced, sndload syncs it before it takes its name).
    out_dir = "/dev/shm" if os.path.isdir("/dev/shm") and os.access("/dev/shm", os.W_OK) else tmp
    out = os.path.join(out_dir, f"extract-bench-{os.getpid()}.bix")
    # The image's own length: the header, the directory and its records.
    length = os.path.getsize(image) - (64 << 20)
    count = (length + (1 << 20) - 1) >> 20
    def remove():
        if os.path.exists(out):
            os.remove(out)
    dd = lambda: timed(["dd", f"if={loop}", f"of={out}", "bs=1M", f"count={count}", "iflag=direct",
                        "status=none"], before=remove)
    read = lambda: timed([sndload, "read", "--device", "/dev/sdz", "--sysroot", sysroot, out], before=remove)
    t_dd, t_read = pair(dd, read)
    print(f"read image: {length / (1 << 20):.0f} MiB from a loop device (direct I/O)")
    print(f"dd iflag=direct:  {t_dd:6.2f} s  {length / t_dd / 1e6:7.1f} MB/s")
    print(f"sndload read:     {t_read:6.2f} s  {length / t_read / 1e6:7.1f} MB/s")
    print(f"ratio read/dd:    {t_read / t_dd:.2f} (target at most 1.2)")
    remove()

big = os.path.join(tmp, "big.bix")
subprocess.run(["cat", big], stdout=subprocess.DEVNULL, check=True)  # page cache
copy = os.path.join(tmp, "cat.out")
folder = os.path.join(tmp, "voices")
def cat():
    with open(copy, "wb") as sink:
        return timed(["cat", big], stdout=sink)
def cat_synced():
    return timed(["sh", "-c", 'cat "$0" > "$1" && sync -d "$1"', big, copy])
def extract():
    shutil.rmtree(folder, ignore_errors=True)
    return timed([sndload, "extract", big, "--to", folder])
t_cat, t_synced, t_extract = pair(cat, cat_synced, extract)
print(f"extract image: {len(os.listdir(folder)) // 2} voices, {os.path.getsize(big) / 1e9:.2f} GB")
print(f"cat:               {t_cat:6.2f} s")
print(f"cat, sync -d:      {t_synced:6.2f} s")
print(f"sndload extract:   {t_extract:6.2f} s")
print(f"ratio extract/cat: {t_extract / t_cat:.2f} (target at most 1.3)")
print(f"ratio extract/(cat, sync -d): {t_extract / t_synced:.2f}")
PY
