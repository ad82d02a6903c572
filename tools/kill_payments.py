#!/usr/bin/env python3
"""Kills the game with SIGKILL inside its payments, over and over, and checks that no reward is
ever paid twice or lost.

Each round plays one payment of the real game against the dev server, by input script, on a
fresh data folder, under gdb:
  - collect: the more-games list's collect of an installed app (its download reward, and the
    entry's collected mark);
  - rating: the rating prompt at the first game end (its 5 coins, and the rated flag);
  - video: the home screen's free-coins video watched to its end (its "ad_reward" gift).
When the payment starts (a breakpoint on the function it starts in) the store is read by a second
process, as the next start would find it; then a second breakpoint, drawn at random from the
steps a save goes through (the record's save, the store's flush, SQLite's statements, the
write and sync calls) with a random number of hits to let pass, places the kill somewhere inside
the payment or just after it. After the kill:
  - the store reads, and the records are JSON;
  - paid: the coins grew by the reward exactly when the mark is set (collect, rating), or by
    nothing or the reward (video);
then the same script runs again without a kill, and the reward must have been paid exactly
once over the two runs: never twice (a double payment) and never not at all while the mark says
paid (a lost one).

Long: a few seconds a round. Not part of the test run; run it by hand:
    python3 tools/kill_payments.py --kills 200
Exit status 0 when every check held, 1 otherwise.
"""

import argparse
import json
import os
import random
import re
import shutil
import signal
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SAMPLE = os.path.join(ROOT, "tools", "devserver", "sample")
APP = "com.bounceback.pebblepilot"

KINDS = {
    "collect": {
        "app_opts": "rate_pop=0;ad_reward=10;download_reward=5",
        "args": ["--installed-packages", APP],
        "testads": {"fill_rate": 0},
        "script": "10 wait UIGiftIcon.ShowMore\n+30 press UIGiftIcon.ShowMore\n"
                  f"+10 wait UIMoreListItem.Collect:{APP}\n+30 press UIMoreListItem.Collect:{APP}\n"
                  "+10 wait UITipGetGift.OKBtn\n+30 press UITipGetGift.OKBtn\n+30 quit\n",
        "entry": "bb::UIMoreListItem::OnClick",
        "reward": 5,
    },
    "rating": {
        "app_opts": "rate_pop=1;ad_reward=10;download_reward=5",
        "args": [],
        "testads": {"fill_rate": 0},
        "script": "10 wait UIGiftIcon.ShowMore\n+30 press UIHome.ShowGame\n+120 click 360 340\n"
                  "+10 wait UITipRate.StarTow\n+30 press UITipRate.StarTow\n+60 quit\n",
        "entry": "bb::UITipRate::StarMark",
        "reward": 5,
    },
    "video": {
        "app_opts": "rate_pop=0;ad_reward=10;download_reward=5",
        "args": [],
        "testads": {"load_latency": 0.2, "init_latency": 0.1, "video_length": 1, "skip_after": 0},
        # Once the ad networks are there (the gift icon comes with them), and the video loaded.
        "script": "10 wait UIGiftIcon.ShowMore\n+300 wait UIHome.WatchAds\n+30 press UIHome.WatchAds\n"
                  "+10 wait TestAd.Close\n+30 press TestAd.Close\n"
                  "+10 wait UITipGetGift.OKBtn\n+30 press UITipGetGift.OKBtn\n+30 quit\n",
        "entry": "bb::UIControl::ShowAdsGetGift",
        "reward": 10,
    },
}

# Where the kill may land once the payment has started, with the most hits to let pass first.
KILL_POINTS = [
    ("bb::GameSaveData::SaveText", 2),
    ("bb::PreferenceStore::Set", 2),
    ("bb::PreferenceStore::Flush", 1),
    ("sqlite3_step", 12),
    ("pwrite64", 6),
    ("write", 6),
    ("fdatasync", 2),
    ("fsync", 2),
]


def dump(exe, data):
    run = subprocess.run([exe, "--prefs-dump", "--data-dir", data], capture_output=True, text=True, timeout=60)
    if run.returncode != 0:
        return None
    try:
        return json.loads(run.stdout)
    except ValueError:
        return None


def state(kind, prefs):
    """(coins, marked) of the store, or None when it does not read."""
    if not isinstance(prefs, dict):
        return None
    try:
        user = json.loads(prefs.get("DataUserSave", "{}"))
        coins = user.get("coins", 0)
        marked = False
        if kind == "collect":
            for entry in json.loads(prefs.get("AdRewardSave", "[]")):
                if entry.get("appId") == APP:
                    marked = entry.get("state") == 3
        elif kind == "rating":
            marked = bool(json.loads(prefs.get("RateCtrlSaveDate", "{}")).get("isRated", False))
        return coins, marked
    except (ValueError, AttributeError):
        return None


def start_server(exe, params_file, log):
    server = subprocess.Popen([exe, "--params", params_file, "--root", os.path.join(SAMPLE, "remote_config")],
                              stdout=subprocess.PIPE, stderr=log, text=True)
    line = server.stdout.readline()
    match = re.search(r"(http://127\.0\.0\.1:\d+)", line)
    if not match:
        server.kill()
        raise SystemExit(f"the dev server did not start: {line!r}")
    return server, match.group(1)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--kills", type=int, default=200)
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args()
    exe = os.path.join(args.build, "bounceback")
    devserver = os.path.join(args.build, "tools", "devserver", "devserver")
    rng = random.Random(args.seed)
    # Stopped by a signal, the dev servers are stopped too.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    work = tempfile.mkdtemp(prefix="bb-kill-payments-")
    servers = []
    failures = []
    counts = {k: {"rounds": 0, "killed": 0, "before": 0, "after": 0, "double": 0, "lost": 0} for k in KINDS}
    try:
        base_params = json.load(open(os.path.join(SAMPLE, "params.json")))
        setups = {}
        server_log = open(os.path.join(work, "devserver.log"), "w")
        for kind, k in KINDS.items():
            params = dict(base_params)
            params["app_opts"] = k["app_opts"]
            if kind == "video":
                # One video network only, so the free-coins video always comes from it.
                params["video_opts"] = "vg5_v=10"
                params["full_opts"] = "admob_f=0"
            path = os.path.join(work, f"{kind}-params.json")
            json.dump(params, open(path, "w"))
            server, base = start_server(devserver, path, server_log)
            servers.append(server)
            testads = os.path.join(work, f"{kind}-testads.json")
            json.dump(k["testads"], open(testads, "w"))
            script = os.path.join(work, f"{kind}.txt")
            open(script, "w").write(k["script"])
            setups[kind] = ["--headless", "--frames", "30000", "--summary", "--seed", "3", "--online-params",
                            base + "/params", "--promo-base", base, "--test-ads", testads, "--input", script] + k["args"]

        kinds = list(KINDS)
        for n in range(args.kills):
            kind = kinds[n % len(kinds)]
            k = KINDS[kind]
            data = os.path.join(work, f"data-{n}")
            before_file = os.path.join(work, "before.json")
            if os.path.exists(before_file):
                os.remove(before_file)
            point, most = rng.choice(KILL_POINTS)
            skip = rng.randint(0, most)
            game = [exe, "--data-dir", data] + setups[kind]
            gdb = ["gdb", "-q", "-batch", "-nx", "-ex", "set pagination off", "-ex", "set confirm off",
                   "-ex", f"break {k['entry']}", "-ex", "run",
                   "-ex", f"shell {exe} --prefs-dump --data-dir {data} > {before_file}",
                   "-ex", f"break {point}", "-ex", f"ignore 2 {skip}", "-ex", "continue", "-ex", "kill",
                   "--args"] + game
            env = dict(os.environ, ASAN_OPTIONS="detect_leaks=0")
            out = subprocess.run(gdb, capture_output=True, text=True, timeout=300, env=env).stdout
            counts[kind]["rounds"] += 1
            if "hit Breakpoint 1," not in out:
                failures.append(f"round {n} ({kind}): the payment never started")
                continue
            killed = "hit Breakpoint 2," in out and "killed]" in out
            counts[kind]["killed"] += 1 if killed else 0
            try:
                at_start = state(kind, json.load(open(before_file)))
            except (OSError, ValueError):
                at_start = None
            after_kill = state(kind, dump(exe, data))
            if at_start is None or after_kill is None:
                failures.append(f"round {n} ({kind}): the store did not read (start {at_start}, kill {after_kill})")
                continue
            reward = k["reward"]
            grew = after_kill[0] - at_start[0]
            if kind == "video":
                ok = grew in (0, reward)
                paid_at_kill = grew == reward
            else:
                ok = (grew, after_kill[1]) in ((0, False), (reward, True))
                paid_at_kill = after_kill[1]
            counts[kind]["after" if paid_at_kill else "before"] += 1
            if not ok:
                failures.append(f"round {n} ({kind}, kill at {point} after {skip} hits): coins {at_start[0]} -> "
                                f"{after_kill[0]}, mark {after_kill[1]}")
                counts[kind]["lost" if grew < (reward if after_kill[1] else 0) else "double"] += 1
                continue

            # The run after it, to its end: the reward still to be had is paid, once.
            again = ["gdb", "-q", "-batch", "-nx", "-ex", "set pagination off", "-ex", "set confirm off",
                     "-ex", f"break {k['entry']}", "-ex", "run",
                     "-ex", f"shell {exe} --prefs-dump --data-dir {data} > {before_file}", "-ex", "continue",
                     "--args"] + game
            if os.path.exists(before_file):
                os.remove(before_file)
            out = subprocess.run(again, capture_output=True, text=True, timeout=300, env=env).stdout
            final = state(kind, dump(exe, data))
            started = "hit Breakpoint 1," in out
            if final is None:
                failures.append(f"round {n} ({kind}): the store did not read after the second run")
                continue
            if kind == "video":
                # No mark: a video is a new payment each time it is watched; the second run's one
                # pays the reward once.
                try:
                    second_start = state(kind, json.load(open(before_file)))
                except (OSError, ValueError):
                    second_start = None
                if not started or second_start is None or final[0] - second_start[0] != reward:
                    failures.append(f"round {n} (video): the second run's gift was not paid once "
                                    f"({second_start} -> {final})")
                    counts[kind]["double" if second_start and final[0] - second_start[0] > reward else "lost"] += 1
            elif paid_at_kill:
                if started or not final[1] or final[0] < after_kill[0]:
                    failures.append(f"round {n} ({kind}): paid before the kill, yet the next run "
                                    f"{'paid again' if started else 'lost it'} ({after_kill} -> {final})")
                    counts[kind]["double" if started else "lost"] += 1
            else:
                try:
                    second_start = state(kind, json.load(open(before_file)))
                except (OSError, ValueError):
                    second_start = None
                if not started or second_start is None or not final[1] or final[0] - second_start[0] != reward:
                    failures.append(f"round {n} ({kind}): unpaid at the kill, and the next run did not pay it once "
                                    f"({second_start} -> {final})")
                    counts[kind]["lost"] += 1
            shutil.rmtree(data, ignore_errors=True)
            if (n + 1) % 20 == 0:
                print(f"{n + 1} rounds, {len(failures)} failures", flush=True)
    finally:
        for server in servers:
            server.terminate()
            server.wait()
    for kind, c in counts.items():
        print(f"{kind}: {c['rounds']} rounds, {c['killed']} killed at their drawn point (the others ended before "
              f"reaching it, the payment done); at the kill {c['before']} "
              f"unpaid, {c['after']} paid; double payments {c['double']}, lost {c['lost']}")
    for f in failures:
        print("FAIL", f)
    print(f"{args.kills} rounds, {len(failures)} failures")
    if not failures:
        shutil.rmtree(work, ignore_errors=True)
    else:
        print(f"kept {work}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
