"""How long the suites that drive a program on a private desktop wait.

Every wait is for something to happen; the time that bounds it only tells a program that hangs
from one that is slow, and a few pauses must stay times. Both are multiplied by one factor,
computed once per run from what the build and the machine show:

- the build: a sanitizer build's program is slower than the normal build's (its CTest tests
  pass PELMARO_BUILD_KIND=sanitize);
- the machine: the one-minute load average, counting this run as one more, over the cores this
  run may use, when that is above 1. Beside a build that keeps both cores busy, the program
  gets about half a core.

PELMARO_E2E_PACE sets the factor by hand (a slower tool such as valgrind, a slower machine).
"""

import os

# The sanitizer build's program over the normal build's, measured side by side on a two-core
# machine: 1.6 times the processor time to start (0.13 s over 0.08 s), and 1.0 to 2.5 times the
# time of each end-to-end test (1.4 for half of them); 2 covers all but the slowest few.
SANITIZER_SLOWDOWN = 2.0


def _cores():
    try:
        return len(os.sched_getaffinity(0))
    except (AttributeError, OSError):
        return os.cpu_count() or 1


def load():
    """The one-minute load average and the cores this run may use."""
    return os.getloadavg()[0], _cores()


def _factor():
    given = os.environ.get("PELMARO_E2E_PACE")
    if given:
        return max(1.0, float(given)), f"PELMARO_E2E_PACE={given}"
    sanitizer = os.environ.get("PELMARO_BUILD_KIND") == "sanitize"
    build = SANITIZER_SLOWDOWN if sanitizer else 1.0
    average, cores = load()
    machine = max(1.0, (average + 1) / cores)
    return build * machine, (f"{'sanitizer' if sanitizer else 'normal'} build {build:g} x "
                             f"machine {machine:.2f} (load {average:.2f} on {cores} cores)")


FACTOR, _REASON = _factor()


def scaled(seconds):
    """A time of an idle machine and the normal build, as long as it is on this run."""
    return seconds * FACTOR


def describe():
    average, cores = load()
    return (f"waits scaled by {FACTOR:.2f}: {_REASON}; "
            f"load now {average:.2f} on {cores} cores")
