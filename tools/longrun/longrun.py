#!/usr/bin/python3
"""Long autoplay runs: play never stands still, every game ends, memory stays flat.

Runs the built game headless with the built-in player for many frames, one process per seed
(in parallel), and checks each run's summary line:

  - longestIdleFrames: the longest stretch without a shot, a collection or a game over must be
    under --max-idle frames (default 100,000);
  - longestPlayFrames: the longest stretch of play from a game's start (or a continue) to its
    next game over, the one still open at the end included, must be under --max-play frames
    (default 250,000): every game ends;
  - the last game over lies within --max-play frames of the end.

While a run plays, its resident memory (VmRSS) is sampled every --sample seconds; the report
gives the first sample after the warm-up, the lowest, the highest and the last, and the growth
per million frames from a straight-line fit over the samples after the warm-up.

Not part of the test suite: five million frames take about two and a half minutes per seed.

    tools/longrun/longrun.py                                   # seeds 99, 1234, 7, 5M frames
    tools/longrun/longrun.py --frames 1000000 --seeds 5,6
    tools/longrun/longrun.py --from-store DIR                  # each run starts from a copy of
                                                               # a played data folder
"""
import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def rss_kib(pid):
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
    except OSError:
        return None
    return None


def fit_slope(points):
    """Least-squares slope of (x, y) points; 0 with fewer than two."""
    if len(points) < 2:
        return 0.0
    n = len(points)
    mx = sum(x for x, _ in points) / n
    my = sum(y for _, y in points) / n
    sxx = sum((x - mx) ** 2 for x, _ in points)
    if sxx == 0:
        return 0.0
    return sum((x - mx) * (y - my) for x, y in points) / sxx


class Run:
    def __init__(self, args, seed, workdir):
        self.args = args
        self.seed = seed
        self.data = os.path.join(workdir, f"seed-{seed}")
        self.samples = []  # (seconds since start, KiB)
        self.summary = None
        self.stalls = 0
        self.exit_code = None
        self.seconds = 0.0
        self.problems = []

    def start(self):
        if self.args.from_store:
            shutil.copytree(self.args.from_store, self.data)
        else:
            os.makedirs(self.data)
        cmd = [self.args.exe, "--headless", "--autoplay", "--summary", "--log-level", "warn",
               "--frames", str(self.args.frames), "--seed", str(self.seed), "--data-dir", self.data]
        if self.args.skill is not None:
            cmd += ["--skill", str(self.args.skill)]
        self.log = open(os.path.join(self.data, "longrun.log"), "w")
        self.begun = time.monotonic()
        self.proc = subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=self.log, text=True)
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        self.out = self.proc.stdout.read()

    def sample(self):
        kib = rss_kib(self.proc.pid)
        if kib is not None and self.proc.poll() is None:
            self.samples.append((time.monotonic() - self.begun, kib))

    def finish(self):
        self.exit_code = self.proc.wait()
        self.reader.join()
        self.seconds = time.monotonic() - self.begun
        self.log.close()
        with open(os.path.join(self.data, "longrun.log")) as f:
            self.stalls = sum(1 for line in f if "counts as lost" in line and "UIGame: a ball at" in line)
        lines = [l for l in self.out.splitlines() if l.startswith("{")]
        if lines:
            try:
                self.summary = json.loads(lines[-1])
            except json.JSONDecodeError:
                pass
        self.check()

    def check(self):
        a = self.args
        if self.exit_code != 0:
            self.problems.append(f"exit code {self.exit_code}")
        s = self.summary
        if not s:
            self.problems.append("no summary line")
            return
        if s.get("frames") != a.frames:
            self.problems.append(f"ran {s.get('frames')} frames, not {a.frames}")
        idle = s.get("longestIdleFrames")
        if idle is None or idle >= a.max_idle:
            self.problems.append(f"longest idle stretch {idle} frames (limit {a.max_idle})")
        play = s.get("longestPlayFrames")
        if play is None or play >= a.max_play:
            self.problems.append(f"a game went {play} frames without a game over (limit {a.max_play})")
        last = s.get("lastGameOverFrame", 0)
        if a.frames - last >= a.max_play:
            self.problems.append(f"no game over since frame {last}")

    def memory(self):
        warm = [(t, k) for t, k in self.samples if t >= self.args.warmup]
        if not warm:
            return None
        frames_per_second = self.args.frames / self.seconds if self.seconds > 0 else 0
        slope = fit_slope(warm)  # KiB per second
        per_million = slope / frames_per_second * 1e6 if frames_per_second else 0.0
        return {
            "first": warm[0][1], "min": min(k for _, k in warm), "max": max(k for _, k in warm),
            "last": warm[-1][1], "kib_per_million_frames": per_million, "samples": len(warm),
        }


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--exe", default=os.path.join(ROOT, "build", "bounceback"))
    p.add_argument("--frames", type=int, default=5_000_000)
    p.add_argument("--seeds", default="99,1234,7")
    p.add_argument("--skill", type=float, default=None)
    p.add_argument("--max-idle", type=int, default=100_000)
    p.add_argument("--max-play", type=int, default=250_000)
    p.add_argument("--sample", type=float, default=5.0, help="seconds between memory samples")
    p.add_argument("--warmup", type=float, default=10.0, help="seconds before memory counts")
    p.add_argument("--from-store", default=None, help="a data folder each run starts from (copied)")
    p.add_argument("--keep", action="store_true", help="keep the data folders")
    p.add_argument("--json", default=None, help="also write the figures to this file")
    args = p.parse_args()
    if not os.access(args.exe, os.X_OK):
        sys.exit(f"longrun: no game at {args.exe} (make build)")
    seeds = [int(s) for s in args.seeds.split(",") if s.strip()]
    workdir = tempfile.mkdtemp(prefix="bb-longrun-")
    runs = [Run(args, seed, workdir) for seed in seeds]
    for r in runs:
        r.start()
    while any(r.proc.poll() is None for r in runs):
        for r in runs:
            r.sample()
        time.sleep(args.sample)
    for r in runs:
        r.finish()

    failed = False
    report = []
    print(f"{args.frames} frames per run, seeds {', '.join(map(str, seeds))}")
    for r in runs:
        s = r.summary or {}
        m = r.memory()
        row = {"seed": r.seed, "seconds": round(r.seconds, 1), "games": s.get("games"),
               "shots": s.get("shots"), "collected": s.get("collected"), "lost": s.get("lost"),
               "best": s.get("best"), "longestIdleFrames": s.get("longestIdleFrames"),
               "longestPlayFrames": s.get("longestPlayFrames"), "lastGameOverFrame": s.get("lastGameOverFrame"),
               "stalledFlights": r.stalls, "rssKiB": m, "problems": r.problems, "hash": s.get("hash")}
        report.append(row)
        print(f"seed {r.seed}: {r.seconds:.0f} s, {s.get('games')} games, {s.get('shots')} shots, "
              f"{s.get('collected')} collected, {s.get('lost')} lost, best {s.get('best')}; "
              f"longest idle {s.get('longestIdleFrames')} frames, longest play without a game over "
              f"{s.get('longestPlayFrames')} frames, last game over at {s.get('lastGameOverFrame')}; "
              f"{r.stalls} flights ended as stalled")
        if m:
            print(f"  RSS KiB: first {m['first']}, min {m['min']}, max {m['max']}, last {m['last']} "
                  f"({m['samples']} samples), fit {m['kib_per_million_frames']:+.1f} KiB per million frames")
        for problem in r.problems:
            print(f"  FAIL: {problem}")
            failed = True
    if args.json:
        with open(args.json, "w") as f:
            json.dump(report, f, indent=1)
    if args.keep:
        print(f"data folders kept under {workdir}")
    else:
        shutil.rmtree(workdir, ignore_errors=True)
    print("FAIL" if failed else "OK")
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
