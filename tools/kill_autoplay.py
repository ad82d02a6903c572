#!/usr/bin/env python3
"""Kills whole autoplay runs of the game with SIGKILL at random moments, over and over, on one
data folder, and checks the saved records after every kill.

Each round starts `bounceback --headless --autoplay` on the same data folder with a new seed,
waits a random time (start-up, play, a game's end and its saves all get hit), kills it with
SIGKILL and then reads the store with `bounceback --prefs-dump`. After every kill:
  - the dump succeeds and every record in it is JSON text;
  - the player record has whole, non-negative coins and best score;
  - nothing saved is ever undone: the best score never goes down, no record disappears, a
    finished challenge target stays finished and a target's count never goes back, and a
    bought theme stays bought;
  - no "prefs.db.corrupt-*" file has appeared (the store was never found damaged).

Long: about 1.3 s a round on a desktop. Not part of the test run; run it by hand:
    python3 tools/kill_autoplay.py --kills 1000
Exit status 0 when every check held, 1 otherwise.
"""

import argparse
import json
import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import time


def dump(exe, data_dir):
    """The store as the next start would find it: (exit status, parsed dump or None, log)."""
    run = subprocess.run([exe, "--prefs-dump", "--data-dir", data_dir], capture_output=True, text=True, timeout=60)
    try:
        parsed = json.loads(run.stdout) if run.returncode == 0 else None
    except ValueError:
        parsed = None
    return run.returncode, parsed, run.stderr.strip()


def check_records(records):
    """Every problem with one dump's records, as text."""
    problems = []
    if not isinstance(records, dict):
        return ["the dump is not a JSON object"]
    for key, text in records.items():
        try:
            json.loads(text)
        except ValueError:
            problems.append(f"record {key} is not JSON: {text[:120]!r}")
    user = records.get("DataUserSave")
    if user is not None:
        try:
            fields = json.loads(user)
            for name in ("coins", "bestScore"):
                value = fields.get(name)
                if not isinstance(value, int) or isinstance(value, bool) or value < 0:
                    problems.append(f"DataUserSave.{name} is {value!r}")
        except (ValueError, AttributeError):
            pass  # already reported above
    return problems


def never_undone(before, after):
    """Every way the saved progress in `after` went back behind `before`, as text."""
    problems = []

    def parsed(records, key):
        try:
            return json.loads(records[key])
        except (KeyError, ValueError, TypeError):
            return None

    old_ladder, new_ladder = parsed(before, "dataGameTargetName"), parsed(after, "dataGameTargetName")
    if isinstance(old_ladder, list) and isinstance(new_ladder, list):
        for i, (old, new) in enumerate(zip(old_ladder, new_ladder)):
            if old.get("finished") and not new.get("finished"):
                problems.append(f"target {i} is no longer finished")
            if new.get("currentAmount", 0) < old.get("currentAmount", 0):
                problems.append(f"target {i} went back from {old.get('currentAmount')} to {new.get('currentAmount')}")
    old_themes, new_themes = parsed(before, "DataThemeName"), parsed(after, "DataThemeName")
    if isinstance(old_themes, list) and isinstance(new_themes, list):
        for i, (old, new) in enumerate(zip(old_themes, new_themes)):
            if old > 0 and new == 0:
                problems.append(f"theme {i} was bought and is locked again")
    return problems


def best_of(records):
    try:
        return json.loads(records["DataUserSave"])["bestScore"]
    except (KeyError, ValueError, TypeError):
        return None


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--exe", default=os.path.join(here, "..", "build", "bounceback"))
    parser.add_argument("--kills", type=int, default=1000)
    parser.add_argument("--max-delay", type=float, default=2.5, help="longest wait before a kill, in seconds")
    parser.add_argument("--seed", type=int, default=20240601, help="seed of the kill moments and the game seeds")
    parser.add_argument("--data-dir", help="the data folder (default: a fresh temporary one, removed when all is well)")
    args = parser.parse_args()

    exe = os.path.abspath(args.exe)
    if not os.access(exe, os.X_OK):
        sys.exit(f"kill_autoplay: no game at {exe} (build it with make build)")
    made_dir = args.data_dir is None
    data_dir = args.data_dir or tempfile.mkdtemp(prefix="bb-kill-")
    os.makedirs(data_dir, exist_ok=True)
    rng = random.Random(args.seed)

    failures = []
    best = 0
    best_raises = 0
    seen_keys = set()
    last_records = {}
    saving_rounds = 0
    ended_early = 0
    started = time.monotonic()
    for kill in range(1, args.kills + 1):
        game_seed = rng.randrange(1, 1 << 31)
        delay = rng.uniform(0.0, args.max_delay)
        game = subprocess.Popen(
            [exe, "--headless", "--autoplay", "--frames", "1000000000", "--seed", str(game_seed), "--data-dir", data_dir],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(delay)
        if game.poll() is not None:
            ended_early += 1
            failures.append(f"kill {kill}: the run (seed {game_seed}) ended by itself with status {game.returncode}")
        else:
            game.send_signal(signal.SIGKILL)
        game.wait()

        problems = []
        status, records, log = dump(exe, data_dir)
        if status != 0 or records is None:
            problems.append(f"--prefs-dump failed with status {status}: {log[-300:]}")
        else:
            problems += check_records(records)
            now = best_of(records)
            if now is not None:
                if now < best:
                    problems.append(f"the best score went down from {best} to {now}")
                elif now > best:
                    best_raises += 1
                    best = now
            lost = seen_keys - set(records)
            if lost:
                problems.append(f"records disappeared: {sorted(lost)}")
            problems += never_undone(last_records, records)
            seen_keys |= set(records)
            if records != last_records:
                saving_rounds += 1
            last_records = records
        corrupt = sorted(n for n in os.listdir(data_dir) if n.startswith("prefs.db.corrupt-"))
        if corrupt:
            problems.append(f"the store was set aside as damaged: {corrupt}")
        for problem in problems:
            failures.append(f"kill {kill} (seed {game_seed}, after {delay:.3f} s): {problem}")
        if problems:
            print(failures[-1], flush=True)
        if kill % 50 == 0 or kill == args.kills:
            print(f"{kill} kills, {time.monotonic() - started:.0f} s, best score {best}, {len(failures)} failures",
                  flush=True)

    elapsed = time.monotonic() - started
    print(f"kill_autoplay: {args.kills} kills with SIGKILL on {data_dir} in {elapsed:.0f} s "
          f"({elapsed / args.kills:.2f} s a round); {saving_rounds} runs had saved something when killed; "
          f"best score {best}, raised {best_raises} times; {len(seen_keys)} records kept; "
          f"{ended_early} runs ended before their kill; {len(failures)} failures")
    for failure in failures[:20]:
        print("  " + failure)
    if not failures and made_dir:
        shutil.rmtree(data_dir, ignore_errors=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
