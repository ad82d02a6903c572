#!/usr/bin/env python3
"""Figures for tools/services-check/run, read from a run's data folder, log and request log."""
import collections
import datetime
import json
import re
import sys


def lines(path):
    out = []
    try:
        with open(path) as f:
            for line in f:
                line = line.strip()
                if line:
                    out.append(json.loads(line))
    except FileNotFoundError:
        pass
    return out


def last_run(journal):
    """The journal lines of the latest run (from its last game-agent init)."""
    starts = [i for i, l in enumerate(journal) if l["agent"] == "game" and l["call"] == "init"]
    return journal[starts[-1]:] if starts else journal


def iso(text):
    return datetime.datetime.strptime(text.replace("Z", "+0000"), "%Y-%m-%dT%H:%M:%S.%f%z").timestamp()


def log_times(log_path, fragment):
    found = []
    for line in open(log_path, errors="replace"):
        m = re.match(r"\[(\d\d):(\d\d):(\d\d)\.(\d\d\d)\] \[\w+\] (.*)", line.rstrip("\n"))
        if m and fragment in m.group(5):
            h, mi, s, ms = map(int, m.groups()[:4])
            found.append(((h * 3600 + mi * 60 + s) * 1000 + ms, m.group(5)))
    return found


def reminders(data):
    doc = json.load(open(f"{data}/reminders.json"))
    for r in doc["reminders"]:
        print(f"  reminder {r['index']}: {r['seconds']:>7} s, due {r['due']}: {r['content']}")


def start(data, log, requests):
    journal = last_run(lines(f"{data}/analytics.jsonl"))
    calls = [f"{l['agent']}.{l['call']}" for l in journal]
    first_read = calls.index("config.getConfigParams")
    print("journal, first calls:", ", ".join(calls[:6]))
    print(f"  first getConfigParams is line {first_read + 1}; the five start-up calls before it:",
          calls[:5] == ["game.init", "game.setDebugMode", "config.getInstance", "config.updateOnlineConfig",
                        "config.setDebugMode"])
    f0 = journal[0]["frame"]
    fetched = next(l for l in journal if l["call"] == "fetched")
    reads = [l for l in journal if l["call"] == "getConfigParams" and l["key"] == "ad_provider"]
    ready = next(l for l in reads if l["value"])
    polls_before = len([l for l in reads if not l["value"]])
    fa, fr = fetched["frame"] - f0, ready["frame"] - f0
    print(f"  init at frame {f0}; parameters arrived {fa} frames ({fa / 60:.2f} s) later; "
          f"ready at frame +{fr} ({fr / 60:.2f} s), poll number {polls_before + 1}; "
          f"{polls_before} empty polls before; first poll after arrival: {fr - 60 < fa < fr}")
    reqs = lines(requests)
    params_req = [r for r in reqs if r["path"] == "/params"]
    checks = [r for r in reqs if r["path"] == "/check"]
    if params_req:
        print(f"  /params: status {params_req[0]['status']}, {params_req[0]['bytes']} bytes at {params_req[0]['time']}")
    for c in checks:
        t = int(re.search(r"t=(\d+)", c["query"]).group(1))
        print(f"  /check?{c['query']} at {c['time']}: t is {iso(c['time']) - t:+.3f} s from the server's clock")
    events = [l for l in journal if l["call"] == "onEvent" and l["key"] == "GetCheckUrl"]
    for e in events:
        print(f"  GetCheckUrl = {e['value']!r} at frame +{e['frame'] - f0}")
    named = log_times(log, "AdSdk InitAds ad = ")
    if named:
        gaps = [b[0] - a[0] for a, b in zip(named, named[1:])]
        print("  InitAds:", ", ".join(n[1].split(" = ")[1] for n in named), "; gaps in ms:", gaps)
    reminders(data)


def second(data, log):
    text = open(log, errors="replace").read()
    kept = re.search(r"serving (\d+) parameters kept from an earlier run \(fetched ([^)]*)\)", text)
    failed = re.search(r"DesktopOnlineConfigAgent fetch from (\S+) failed: (.*)", text)
    print(f"  kept set served: {kept.group(1)} parameters (fetched {kept.group(2)})" if kept else "  no kept set!")
    print(f"  fetch failed: {failed.group(2)}" if failed else "  the fetch did not fail?")
    journal = last_run(lines(f"{data}/analytics.jsonl"))
    f0 = journal[0]["frame"]
    reads = [l for l in journal if l["call"] == "getConfigParams" and l["key"] == "ad_provider"]
    print(f"  first ad_provider read at frame +{reads[0]['frame'] - f0}: {reads[0]['value']!r}")
    print("  check answers this run:", [l["value"] for l in journal if l.get("key") == "GetCheckUrl"])
    reminders(data)


def balls(*paths):
    for log, out in zip(paths[::2], paths[1::2]):
        counts = collections.Counter(re.findall(r"Strategy FillBalls .*selected num: (\d+)", open(log).read()))
        summary = json.loads(open(out).read().strip().splitlines()[-1])
        print(f"  {log.rsplit('/', 1)[-1]}: drawn volleys by size {dict(sorted(counts.items()))}; "
              f"games {summary['games']}, shots {summary['shots']}")


if __name__ == "__main__":
    {"start": start, "second": second, "reminders": reminders, "balls": balls}[sys.argv[1]](*sys.argv[2:])
