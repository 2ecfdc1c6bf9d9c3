"""The rename that never replaces on a loop-mounted ext4, mounted in a mount namespace of this
test's own (unshare -m), so that the host's mounts never change: the file layer's disk tests
run with their folder on it, as they are and with the system's own rename refused (strace), so
that the hard-link fallback and the look-up fallback are taken there too. Skipped, saying why,
where a namespace, a loop device or mkfs.ext4 is not to be had.

Usage: rename_no_replace_ext4_test.py BASE_TESTS
"""

import os
import shutil
import subprocess
import sys
import tempfile

SKIP = 77


def main():
    base_tests = os.path.abspath(sys.argv[1])
    for tool in ("unshare", "mkfs.ext4", "mount"):
        if shutil.which(tool) is None:
            print("skipped: no %s here" % tool)
            return SKIP
    strace = shutil.which("strace")
    with tempfile.TemporaryDirectory(prefix="quib-ext4-") as folder:
        image = os.path.join(folder, "disk.img")
        mount_point = os.path.join(folder, "mnt")
        os.mkdir(mount_point)
        with open(image, "wb") as f:
            f.truncate(16 << 20)
        made = subprocess.run(["mkfs.ext4", "-q", "-F", image], capture_output=True)
        if made.returncode != 0:
            print("skipped: mkfs.ext4 failed: %s" % made.stderr.decode(errors="replace"))
            return SKIP
        runs = [[]]
        if strace is not None:
            runs.append([strace, "-f", "-qq", "-o", "/dev/null",
                         "-e", "inject=renameat2:error=EINVAL"])
            runs.append([strace, "-f", "-qq", "-o", "/dev/null",
                         "-e", "inject=renameat2:error=EINVAL",
                         "-e", "inject=link,linkat:error=EPERM"])
        commands = " && ".join(
            'TMPDIR="$1" %s "$2" --gtest_filter="*RenameNoReplaceDiskTest.*"'
            % " ".join(run) for run in runs)
        probe = subprocess.run(["unshare", "-m", "sh", "-c",
                                'mount -o loop "$0" "$1" && umount "$1"', image, mount_point],
                               capture_output=True)
        if probe.returncode != 0:
            print("skipped: cannot loop-mount an ext4 image in a mount namespace of its own: "
                  "%s" % probe.stderr.decode(errors="replace").strip())
            return SKIP
        script = 'mount -o loop "$0" "$1" && chmod 1777 "$1" && ' + commands
        # The leak checker of a sanitizer build does not run under ptrace (strace).
        env = dict(os.environ, ASAN_OPTIONS="abort_on_error=1:detect_leaks=0")
        result = subprocess.run(["unshare", "-m", "sh", "-c", script, image, mount_point,
                                 base_tests], timeout=18, env=env)
        return result.returncode


if __name__ == "__main__":
    sys.exit(main())
