#!/usr/bin/python3
"""A memory card as a FUSE file system holding one file, "card", that tests
attach to a loop device. It behaves as a genuine card, a slow one, or as one
of the counterfeit kinds: its addresses past the real size wrap around onto
the start, or writes there are lost and reads give zeros or old data.

usage: fake_card_fs.py MOUNTPOINT SIZE REAL MODE [DELAY]
  SIZE   bytes the card reports
  REAL   bytes it really holds (MODE genuine and slow: ignored)
  MODE   genuine | wrap | zeros | stale | slow
  DELAY  seconds each write takes (slow)
"""
import errno
import os
import stat
import sys
import threading
import time

try:
    from fusepy import FUSE, FuseOSError, Operations
except ImportError:
    from fuse import FUSE, FuseOSError, Operations


class Card(Operations):
    def __init__(self, size, real, mode, delay):
        self.size = size
        self.mode = mode
        self.real = size if mode in ('genuine', 'slow') else real
        self.delay = delay
        self.data = bytearray(self.real)
        self.mutex = threading.Lock()
        self.pattern = bytes((i * 131 + 17) & 0xFF for i in range(256))

    def getattr(self, path, fh=None):
        now = time.time()
        if path == '/':
            return dict(st_mode=stat.S_IFDIR | 0o755, st_nlink=2, st_size=0,
                        st_ctime=now, st_mtime=now, st_atime=now)
        if path == '/card':
            return dict(st_mode=stat.S_IFREG | 0o600, st_nlink=1, st_size=self.size,
                        st_ctime=now, st_mtime=now, st_atime=now)
        raise FuseOSError(errno.ENOENT)

    def readdir(self, path, fh):
        return ['.', '..', 'card']

    def open(self, path, flags):
        if path != '/card':
            raise FuseOSError(errno.ENOENT)
        return 0

    def truncate(self, path, length, fh=None):
        return 0

    def _stale(self, offset, length):
        # What such a card gives back past its real size: the same old
        # bytes whatever was written.
        start = offset % 256
        return (self.pattern * (length // 256 + 2))[start:start + length]

    def read(self, path, length, offset, fh):
        length = max(0, min(length, self.size - offset))
        out = bytearray()
        with self.mutex:
            while len(out) < length:
                at = offset + len(out)
                if at < self.real:
                    n = min(length - len(out), self.real - at)
                    out += self.data[at:at + n]
                elif self.mode == 'wrap':
                    where = at % self.real
                    n = min(length - len(out), self.real - where)
                    out += self.data[where:where + n]
                else:
                    n = length - len(out)
                    out += bytes(n) if self.mode == 'zeros' else self._stale(at, n)
        return bytes(out)

    def write(self, path, buf, offset, fh):
        if self.delay:
            time.sleep(self.delay)
        if offset + len(buf) > self.size:
            raise FuseOSError(errno.ENOSPC)
        with self.mutex:
            done = 0
            while done < len(buf):
                at = offset + done
                if at < self.real:
                    n = min(len(buf) - done, self.real - at)
                    self.data[at:at + n] = buf[done:done + n]
                elif self.mode == 'wrap':
                    where = at % self.real
                    n = min(len(buf) - done, self.real - where)
                    self.data[where:where + n] = buf[done:done + n]
                else:
                    n = len(buf) - done  # lost
                done += n
        return len(buf)

    def flush(self, path, fh):
        return 0

    def fsync(self, path, datasync, fh):
        return 0


def main():
    mountpoint, size, real, mode = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
    delay = float(sys.argv[5]) if len(sys.argv) > 5 else 0.0
    FUSE(Card(size, real, mode, delay), mountpoint, foreground=True, direct_io=True, nothreads=False)


if __name__ == '__main__':
    main()
