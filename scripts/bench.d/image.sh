#!/usr/bin/env bash
# `sndload build` of 250 voices of about 4 MB each (a 1 GB card image)
# against `cat` of the same voice files into one file, as a ratio; and the
# builder's peak memory, which stays near its directory and name-picture
# buffers whatever the voices' size. Each time is the best of 2 runs, with
# the voice files already in the page cache for both.
set -euo pipefail
build=$(realpath "${1:-build}")
sndload="$build/loader/sndload"
voices=${IMAGE_BENCH_VOICES:-250}
bytes=${IMAGE_BENCH_VOICE_BYTES:-4000000}

tmp=$(mktemp -d "${TMPDIR:-/tmp}/image-bench.XXXXXX")
trap 'rm -rf "$tmp"' EXIT

python3 - "$tmp" "$voices" "$bytes" <<'PY'
import os, struct, sys
folder, count, size = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
samples = size * 2  # 4-bit ADPCM: two samples a byte
header = b"TRVL" + struct.pack("<iiiB", size, samples, samples * 20 // 441, 0)
header += bytes(512 - len(header))
data = os.urandom(size)
for i in range(count):
    with open(os.path.join(folder, f"voice{i:03d}.trv"), "wb") as f:
        f.write(header + data)
PY

python3 - "$tmp" "$sndload" "$voices" <<'PY'
import glob, os, resource, subprocess, sys, time
folder, sndload, count = sys.argv[1], sys.argv[2], int(sys.argv[3])
voices = sorted(glob.glob(os.path.join(folder, "voice*.trv")))

def best(cmd, out, runs=2):
    times, peak = [], 0
    for _ in range(runs):
        if os.path.exists(out):
            os.remove(out)
        start = time.perf_counter()
        with open(out if cmd[0] == "cat" else os.devnull, "wb") as sink:
            proc = subprocess.Popen(cmd, stdout=sink, stderr=subprocess.PIPE)
            _, err = proc.communicate()
            usage = resource.getrusage(resource.RUSAGE_CHILDREN)
        times.append(time.perf_counter() - start)
        if proc.returncode != 0:
            sys.exit(f"{cmd[0]} failed: {err.decode(errors='replace')}")
        peak = max(peak, usage.ru_maxrss)
    return min(times)

subprocess.run(["cat", *voices], stdout=subprocess.DEVNULL, check=True)  # page cache
t_cat = best(["cat", *voices], os.path.join(folder, "cat.out"))
os.remove(os.path.join(folder, "cat.out"))
resource_before = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
image = os.path.join(folder, "card.bix")
t_build = best([sndload, "build", "--model", "B", *voices, "--output", image], image)
size = os.path.getsize(image)
# ru_maxrss of children is the largest child so far: cat's is tiny, so this
# is sndload's peak unless cat was larger.
peak_kib = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
print(f"image: {count} voices, {size / 1e9:.2f} GB")
print(f"cat:            {t_cat:6.2f} s")
print(f"sndload build:  {t_build:6.2f} s")
print(f"ratio build/cat: {t_build / t_cat:.2f} (target at most 1.3)")
print(f"sndload peak memory: {peak_kib / 1024:.1f} MiB resident "
      f"(directory 32 KiB, name pictures {2 * (count + 5) * 512 / 1024:.0f} KiB, "
      f"the rest is the program and Qt)")
PY
