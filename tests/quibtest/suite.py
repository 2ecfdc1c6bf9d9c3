"""A suite's entry point that can run the suite in shards, so that CTest runs a long suite as
several tests side by side (tests/CMakeLists.txt, quib_add_suite).

    main(argv=None)   unittest.main over the calling script's cases, argv as it takes them
                      (sys.argv by default), plus one option of its own:
                      --shard I/N   only the I-th of N shards (1 <= I <= N): the cases in the
                                    loader's order (classes, then methods, by name), case k
                                    (from 0) in shard k % N + 1. Every case is in exactly one
                                    shard; a shard that gets no case fails, as a miscount.
"""

import sys
import unittest


def _cases(suite):
    for item in suite:
        if isinstance(item, unittest.TestSuite):
            yield from _cases(item)
        else:
            yield item


class _ShardLoader(unittest.TestLoader):
    def __init__(self, index, count):
        super().__init__()
        self._index, self._count = index, count

    def loadTestsFromModule(self, module, *args, **kwargs):
        cases = list(_cases(super().loadTestsFromModule(module, *args, **kwargs)))
        picked = cases[self._index - 1::self._count]
        if not picked:
            sys.exit("shard %d/%d: no test case (the suite has %d)"
                     % (self._index, self._count, len(cases)))
        return self.suiteClass(picked)


def _shard(text):
    try:
        index, count = (int(n) for n in text.split("/"))
    except ValueError:
        index = count = 0
    if not 1 <= index <= count:
        sys.exit("--shard wants I/N with 1 <= I <= N, not %r" % text)
    return index, count


def main(argv=None):
    argv = list(sys.argv if argv is None else argv)
    loader = unittest.TestLoader()
    if "--shard" in argv:
        at = argv.index("--shard")
        if at + 1 == len(argv):
            sys.exit("--shard wants I/N")
        loader = _ShardLoader(*_shard(argv[at + 1]))
        del argv[at:at + 2]
    unittest.main(module="__main__", argv=argv, testLoader=loader)
