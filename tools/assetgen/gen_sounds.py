"""Synthesises the game's sound effects and music loop into resources/Sound/."""
import os
import subprocess
import sys
import tempfile
import wave

import numpy as np

SR = 44100
PEAK = 10 ** (-3 / 20)  # -3 dBFS


def t_axis(dur):
    return np.arange(int(dur * SR)) / SR


def note_hz(name):
    names = {"C": 0, "C#": 1, "D": 2, "D#": 3, "E": 4, "F": 5, "F#": 6, "G": 7, "G#": 8, "A": 9, "A#": 10, "B": 11}
    n, octv = name[:-1], int(name[-1])
    midi = 12 * (octv + 1) + names[n]
    return 440.0 * 2 ** ((midi - 69) / 12)


def env(n, attack, decay_tau, release=0.01):
    t = np.arange(n) / SR
    e = np.minimum(1.0, t / max(attack, 1e-4)) * np.exp(-np.maximum(0, t - attack) / decay_tau)
    r = int(release * SR)
    if r > 0 and r < n:
        e[-r:] *= np.linspace(1, 0, r)
    return e


def glide_phase(f0, f1, dur, curve="exp"):
    t = t_axis(dur)
    if curve == "exp":
        f = f0 * (f1 / f0) ** (t / dur)
    else:
        f = f0 + (f1 - f0) * (t / dur)
    return 2 * np.pi * np.cumsum(f) / SR


def bell(freq, dur, ratio=3.5, index=2.0, tau=0.25):
    t = t_axis(dur)
    mod_env = np.exp(-t / (tau * 0.6))
    s = np.sin(2 * np.pi * freq * t + index * mod_env * np.sin(2 * np.pi * freq * ratio * t))
    return s * env(len(t), 0.002, tau)


def pluck(freq, dur, tau=0.18, harm=(1.0, 0.35, 0.12)):
    t = t_axis(dur)
    s = sum(a * np.sin(2 * np.pi * freq * (k + 1) * t) * np.exp(-t * (k * 6)) for k, a in enumerate(harm))
    return s * env(len(t), 0.003, tau)


def soft_tri(freq, dur, n=6):
    t = t_axis(dur)
    s = np.zeros_like(t)
    for k in range(n):
        h = 2 * k + 1
        s += ((-1) ** k) * np.sin(2 * np.pi * freq * h * t) / (h * h)
    return s * 0.8


def smooth(x, k):
    if k <= 1:
        return x
    ker = np.hanning(k + 2)[1:-1]
    ker /= ker.sum()
    return np.convolve(x, ker, mode="same")


def reverb(x, rng, seconds=0.6, wet=0.18, decay=0.18):
    n = int(seconds * SR)
    t = np.arange(n) / SR
    ir = rng.standard_normal(n) * np.exp(-t / decay)
    ir = smooth(ir, 9)  # darker tail
    ir[:int(0.012 * SR)] = 0  # a short pre-delay
    ir /= np.sqrt(np.sum(ir ** 2)) + 1e-9
    L = len(x) + n
    size = 1 << int(np.ceil(np.log2(L)))
    y = np.fft.irfft(np.fft.rfft(x, size) * np.fft.rfft(ir, size), size)[:L]
    out = np.zeros(L)
    out[:len(x)] += x
    return out + wet * y


def place(buf, sig, at):
    i = int(round(at * SR))
    j = min(len(buf), i + len(sig))
    buf[i:j] += sig[:j - i]


def finish(x, fade=0.01):
    x = np.asarray(x, np.float64)
    n = int(fade * SR)
    if n and len(x) > n:
        x[-n:] *= np.linspace(1, 0, n)
    x[:32] *= np.linspace(0, 1, 32)
    peak = np.max(np.abs(x))
    return x * (PEAK / peak) if peak > 0 else x


def trim(x, dur):
    return x[:int(dur * SR)]


# ---------------------------------------------------------------- effects
def sfx_shoot(rng):
    d = 0.2
    s = np.sin(glide_phase(240, 720, d)) * env(int(d * SR), 0.004, 0.06)
    s += 0.3 * np.sin(2 * glide_phase(240, 720, d)) * env(int(d * SR), 0.004, 0.04)
    puff = smooth(rng.standard_normal(int(d * SR)), 24) * env(int(d * SR), 0.002, 0.03) * 1.5
    return trim(reverb(s + puff, rng, 0.3, 0.12), d + 0.05)


def sfx_jump(rng):
    d = 0.26
    t = t_axis(d)
    ph = glide_phase(300, 560, d) + 0.6 * np.sin(2 * np.pi * 28 * t) * np.exp(-t / 0.08)
    s = np.sin(ph) + 0.25 * np.sin(2 * ph)
    s *= env(len(t), 0.003, 0.08)
    return trim(reverb(s, rng, 0.3, 0.1), 0.3)


def sfx_collect(rng):
    buf = np.zeros(int(0.45 * SR))
    place(buf, bell(note_hz("C6"), 0.4, 2.0, 1.2, 0.14), 0.0)
    place(buf, bell(note_hz("G6"), 0.38, 2.0, 1.2, 0.16) * 0.9, 0.07)
    return trim(reverb(buf, rng, 0.4, 0.2), 0.5)


def sfx_dead(rng):
    d = 0.45
    t = t_axis(d)
    ph = glide_phase(520, 150, d) + 0.4 * np.sin(2 * np.pi * 9 * t)
    s = (np.sin(ph) + 0.22 * np.sin(3 * ph)) * env(len(t), 0.005, 0.18)
    return trim(reverb(s, rng, 0.3, 0.12), 0.5)


def sfx_gameover(rng):
    buf = np.zeros(int(0.8 * SR))
    for i, (n, l) in enumerate((("G5", 0.16), ("E5", 0.16), ("C5", 0.16), ("G4", 0.34))):
        s = soft_tri(note_hz(n), l + 0.1) * env(int((l + 0.1) * SR), 0.006, 0.12 if i < 3 else 0.2)
        s += 0.3 * pluck(note_hz(n) / 2, l + 0.1, 0.12)
        place(buf, s, i * 0.15)
    return trim(reverb(buf, rng, 0.5, 0.22), 0.8)


def sfx_double_size(rng):
    d = 0.42
    t = t_axis(d)
    ph = glide_phase(260, 900, d)
    trem = 0.75 + 0.25 * np.sin(2 * np.pi * 22 * t)
    s = (np.sin(ph) + 0.3 * np.sin(2 * ph)) * trem * env(len(t), 0.04, 0.25)
    place(s, bell(note_hz("E7"), 0.12, 3.0, 1.0, 0.05) * 0.4, 0.28)
    return trim(reverb(s, rng, 0.4, 0.15), 0.5)


def sfx_double_ball(rng):
    buf = np.zeros(int(0.32 * SR))
    for at, f in ((0.0, 700), (0.1, 1050)):
        d = 0.14
        s = np.sin(glide_phase(f * 0.7, f, d)) * env(int(d * SR), 0.002, 0.04)
        place(buf, s, at)
    return trim(reverb(buf, rng, 0.3, 0.15), 0.36)


def sfx_rank_up(rng):
    buf = np.zeros(int(0.45 * SR))
    for i, n in enumerate(("C6", "E6", "G6", "C7")):
        place(buf, bell(note_hz(n), 0.25, 2.0, 1.0, 0.08 + 0.03 * i) * (0.8 + 0.07 * i), i * 0.055)
    return trim(reverb(buf, rng, 0.4, 0.2), 0.5)


def sfx_coin(rng):
    buf = np.zeros(int(0.34 * SR))
    for at, n, d, tau in ((0.0, "B5", 0.09, 0.05), (0.07, "E6", 0.26, 0.12)):
        t = t_axis(d)
        f = note_hz(n)
        s = (np.sin(2 * np.pi * f * t) + 0.25 * np.sin(2 * np.pi * 3 * f * t) + 0.1 * np.sin(2 * np.pi * 5 * f * t))
        place(buf, s * env(len(t), 0.002, tau), at)
    return trim(reverb(buf, rng, 0.3, 0.14), 0.38)


def sfx_show_gift(rng):
    buf = np.zeros(int(0.8 * SR))
    for i, n in enumerate(("C6", "E6", "G6", "C7", "E7")):
        place(buf, bell(note_hz(n), 0.4, 3.0, 1.0, 0.12) * 0.7, i * 0.06)
    for n in ("C5", "E5", "G5"):
        place(buf, soft_tri(note_hz(n), 0.5) * env(int(0.5 * SR), 0.02, 0.25) * 0.35, 0.3)
    # shimmer
    sh = rng.standard_normal(int(0.5 * SR))
    sh = (sh - smooth(sh, 5)) * env(len(sh), 0.05, 0.12) * 0.15
    place(buf, sh, 0.25)
    return trim(reverb(buf, rng, 0.6, 0.25), 0.8)


def sfx_click(rng):
    d = 0.07
    s = np.sin(glide_phase(1700, 1100, d)) * env(int(d * SR), 0.001, 0.014)
    tick = (rng.standard_normal(int(0.006 * SR))) * np.linspace(1, 0, int(0.006 * SR)) * 0.3
    place(s, tick, 0)
    return s


# ------------------------------------------------------------------ music
def music(rng):
    bpm = 128
    beat = 60 / bpm
    bars = 16
    L = int(round(bars * 4 * beat * SR))
    left = np.zeros(L + 3 * SR)
    right = np.zeros(L + 3 * SR)

    def add(sig, at, pan=0.0, gain=1.0):
        lg, rg = np.sqrt(0.5 * (1 - pan)), np.sqrt(0.5 * (1 + pan))
        place(left, sig * gain * lg, at)
        place(right, sig * gain * rg, at)

    prog = [("C", ["C4", "E4", "G4"], "C2"), ("G", ["B3", "D4", "G4"], "G1"),
            ("Am", ["C4", "E4", "A4"], "A1"), ("F", ["C4", "F4", "A4"], "F1"),
            ("C", ["C4", "E4", "G4"], "C2"), ("G", ["B3", "D4", "G4"], "G1"),
            ("F", ["C4", "F4", "A4"], "F1"), ("G", ["D4", "G4", "B4"], "G1")]
    melody_a = ["E5", None, "G5", "E5", "D5", None, "C5", "D5",
                "D5", None, "B4", "D5", "G5", None, "D5", None,
                "C5", None, "E5", "A5", "G5", None, "E5", None,
                "F5", None, "A5", "F5", "E5", "C5", None, None]
    melody_b = ["G5", None, "E5", "G5", "C6", None, "G5", None,
                "B5", None, "G5", "D5", "G5", None, None, None,
                "A5", None, "F5", "C5", "F5", None, "A5", "C6",
                "B5", None, "G5", None, "D5", "E5", "F5", "G5"]
    for bar in range(bars):
        name, chord, root = prog[bar % 8]
        t0 = bar * 4 * beat
        # pad
        for k, n in enumerate(chord):
            d = 4 * beat + 0.1
            pad = soft_tri(note_hz(n), d) * env(int(d * SR), 0.25, 3.0, 0.3)
            add(pad, t0, pan=(-0.4, 0.0, 0.4)[k], gain=0.09)
        # bass: root on 1 and 3, octave on the "and" of 2 and 4
        rf = note_hz(root)
        for b, mult, g in ((0, 1, 1.0), (1.5, 2, 0.6), (2, 1, 0.9), (3.5, 2, 0.6)):
            add(pluck(rf * 2 * mult, beat * 0.9, 0.16, (1.0, 0.5, 0.2)), t0 + b * beat, 0.0, 0.34 * g)
        # arpeggio bells on eighths
        arp = chord + [chord[1]]
        for e in range(8):
            n = arp[e % 4]
            f = note_hz(n) * 2
            add(bell(f, 0.35, 2.0, 0.8, 0.12), t0 + e * beat / 2, pan=0.35 if e % 2 else -0.35, gain=0.07)
        # melody on eighths, two phrases
        mel = melody_a if (bar // 4) % 2 == 0 else melody_b
        for e in range(8):
            n = mel[(bar % 4) * 8 + e]
            if n is None or bar < 2:
                continue
            s = pluck(note_hz(n), beat * 0.9, 0.22, (1.0, 0.4, 0.15, 0.05)) + 0.25 * bell(note_hz(n), beat * 0.9, 3.0, 0.6, 0.15)
            add(s, t0 + e * beat / 2, pan=0.1, gain=0.18)
        # drums
        for b in range(4):
            tb = t0 + b * beat
            if b in (0, 2):
                d = 0.3
                k = np.sin(glide_phase(130, 48, d)) * env(int(d * SR), 0.001, 0.12)
                add(k, tb, 0.0, 0.5)
            if b in (1, 3):
                d = 0.18
                nz = rng.standard_normal(int(d * SR))
                sn = (nz - smooth(nz, 7)) * env(len(nz), 0.001, 0.05) * 0.6 + np.sin(2 * np.pi * 190 * t_axis(d)) * env(int(d * SR), 0.001, 0.04) * 0.4
                add(sn, tb, 0.0, 0.22)
            for h in (0, 0.5):
                d = 0.05
                nz = rng.standard_normal(int(d * SR))
                hat = (nz - smooth(nz, 3)) * env(len(nz), 0.0005, 0.012 if h == 0 else 0.02)
                add(hat, tb + h * beat, pan=0.3, gain=0.08 if h == 0 else 0.11)
    out = []
    for ch in (left, right):
        y = reverb(ch, np.random.default_rng(77), 1.2, 0.16, 0.35)
        # wrap the tail onto the start so the loop is seamless
        loop = y[:L].copy()
        tail = y[L:]
        loop[:len(tail)] += tail[:L]
        out.append(loop)
    st = np.stack(out, axis=1)
    st = np.tanh(st * 1.1)  # gentle glue
    return st * (PEAK / np.max(np.abs(st)))


# ------------------------------------------------------------------ output
def write_wav(path, x):
    x = np.asarray(x)
    ch = 1 if x.ndim == 1 else x.shape[1]
    pcm = np.clip(np.round(x * 32767), -32768, 32767).astype("<i2")
    with wave.open(path, "wb") as w:
        w.setnchannels(ch)
        w.setsampwidth(2)
        w.setframerate(SR)
        w.writeframes(pcm.tobytes())


def encode_ogg(x, path, quality):
    with tempfile.TemporaryDirectory() as d:
        tmp = os.path.join(d, "in.wav")
        write_wav(tmp, x)
        subprocess.run(["oggenc", "--quiet", "-q", str(quality), "--serial", "20240101",
                        "-o", path, tmp], check=True)


def encode_mp3(x, path):
    with tempfile.TemporaryDirectory() as d:
        tmp = os.path.join(d, "in.wav")
        write_wav(tmp, x)
        subprocess.run(["lame", "--quiet", "-b", "96", "-m", "m", "--noreplaygain", tmp, path], check=True)


EFFECTS = [
    ("shoot.wav", sfx_shoot), ("jump.wav", sfx_jump), ("collect.wav", sfx_collect),
    ("dead.wav", sfx_dead), ("gameover.ogg", sfx_gameover),
    ("hit_double_size.wav", sfx_double_size), ("hit_double_ball.wav", sfx_double_ball),
    ("hit_rank_up.wav", sfx_rank_up), ("hit_coin.wav", sfx_coin),
    ("show_gift.ogg", sfx_show_gift), ("btn_click.mp3", sfx_click),
]


def generate(out_dir):
    os.makedirs(out_dir, exist_ok=True)
    for i, (name, fn) in enumerate(EFFECTS):
        x = finish(fn(np.random.default_rng(500 + i)))
        path = os.path.join(out_dir, name)
        if name.endswith(".wav"):
            write_wav(path, x)
        elif name.endswith(".ogg"):
            encode_ogg(x, path, 4)
        else:
            encode_mp3(x, path)
        print(f"  {name} {len(x) / SR:.2f}s", flush=True)
    m = music(np.random.default_rng(4242))
    encode_ogg(m, os.path.join(out_dir, "music.ogg"), 2)
    print(f"  music.ogg {len(m) / SR:.2f}s", flush=True)


if __name__ == "__main__":
    generate(sys.argv[1])
