#!/usr/bin/env python3
"""Writes the host's short call-to-prayer clip, host/resources/azan_short.wav.

No recording of a call to prayer is available to the project, so the clip is a
calm synthesised phrase: a voice-like tone (a few soft harmonics, slow attack,
gentle vibrato) that rises and falls over the lower notes of maqam Rast, the
mode calls to prayer are often sung in. Standard library only; the output is
the same bytes on every run.

    python3 tools/gen_azan_clip.py [--out host/resources/azan_short.wav]
"""
import argparse
import math
import struct
import wave
from pathlib import Path

RATE = 16000
PEAK = 0.55  # of full scale: calm, never loud

# Maqam Rast on C4 (the third and seventh a quarter tone low), in cents above C4.
RAST = {"C": 0, "D": 200, "Eq": 350, "F": 500, "G": 700}
C4 = 261.63

# (note, seconds): a rising call, a held peak, a falling answer, a long close.
PHRASE = [
    ("C", 0.9), ("D", 0.5), ("Eq", 0.7), ("F", 1.2), ("G", 1.8),
    ("F", 0.6), ("Eq", 0.6), ("D", 0.9), ("C", 2.2),
]
# Relative strengths of the harmonics: a rounded, voice-like timbre.
HARMONICS = [1.0, 0.42, 0.2, 0.09, 0.04]
GLIDE = 0.12      # seconds to slide from one note to the next
VIBRATO_HZ = 5.2
VIBRATO_CENTS = 14


def frequency(note):
    return C4 * 2 ** (RAST[note] / 1200)


def render():
    total = sum(seconds for _, seconds in PHRASE)
    count = int(total * RATE)
    # Per-sample target frequency, with short glides between notes.
    starts = []
    t = 0.0
    for note, seconds in PHRASE:
        starts.append((t, frequency(note)))
        t += seconds
    samples = []
    phases = [0.0] * len(HARMONICS)
    note_index = 0
    for i in range(count):
        now = i / RATE
        while note_index + 1 < len(starts) and now >= starts[note_index + 1][0]:
            note_index += 1
        start, f = starts[note_index]
        if note_index > 0 and now - start < GLIDE:
            previous = starts[note_index - 1][1]
            k = (now - start) / GLIDE
            k = k * k * (3 - 2 * k)
            f = previous + (f - previous) * k
        # Vibrato grows in after the attack, as a held sung note does.
        depth = VIBRATO_CENTS * min(1.0, now / 1.2)
        f *= 2 ** (depth * math.sin(2 * math.pi * VIBRATO_HZ * now) / 1200)
        value = 0.0
        for h, strength in enumerate(HARMONICS):
            phases[h] += 2 * math.pi * f * (h + 1) / RATE
            value += strength * math.sin(phases[h])
        samples.append(value / sum(HARMONICS))
    # Slow swell at the start, long fade at the end, a soft breath between phrases.
    attack, release = 0.6, 1.6
    for i in range(count):
        now = i / RATE
        envelope = min(1.0, now / attack) * min(1.0, (total - now) / release)
        breath = 1.0 - 0.25 * math.exp(-((now - 5.2) / 0.25) ** 2)
        samples[i] *= PEAK * envelope * breath
    return samples


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    root = Path(__file__).resolve().parent.parent
    parser.add_argument("--out", type=Path, default=root / "host/resources/azan_short.wav")
    out = parser.parse_args().out
    frames = b"".join(struct.pack("<h", int(round(max(-1.0, min(1.0, s)) * 32767))) for s in render())
    with wave.open(str(out), "wb") as clip:
        clip.setnchannels(1)
        clip.setsampwidth(2)
        clip.setframerate(RATE)
        clip.writeframes(frames)
    print(f"{out}: {len(frames) // 2 / RATE:.1f} s")


if __name__ == "__main__":
    main()
