#!/usr/bin/env python3
"""Writes the two content packs, assets/content_packs/quran.sqlite and duas.sqlite.

Sources (pinned in tools/package.json, read from tools/node_modules):
- quran-json: Uthmani Arabic text, the English translation (Saheeh International)
  and the transliteration of every verse, and the surah names;
- quran-meta (Hafs lists): surah, juz, hizb-quarter and page boundaries by verse.

What the packages do not carry is left NULL or empty, never made up:
- quran_words: code_v2, text_qpc_hafs, audio_url and the per-word translations
  are NULL; quran_reciters and quran_word_timings are empty.
Derived values, and how:
- words are the verse text split at ASCII spaces (a thin space inside a word,
  as in 2:72, stays part of it); each verse ends with one "end" row whose text is
  the verse number in Arabic-Indic digits, the ayah-end marker;
- a word's page, juz and hizb are those of the verse it belongs to (the page on
  which the verse starts in the Madani layout of quran-meta);
- quran_surahs.pages is the first and last page of the surah; bismillah_pre is
  false for surahs 1 (where it is the first verse) and 9 only;
- line_number (1..15) is derived, not the printed line breaks: on a page where a
  surah starts, the lines before it are kept for its name header and basmala (one
  line for surah 9, none for surah 1); the words are split into the other lines
  by a balanced partition (the smallest widest line) over the advance widths of
  TanzilHafs (served by Amiri Regular, read with fonttools), each run of a surah
  taking as many lines as its text needs at the median width of a full page's line.

Also written: assets/quran_resources/core/tajweed_rules.json (a short list of our
own; the example ayah is copied from the pack by verse key; no recordings) and
qurantopics.db (two topics, "Supplications" and "Feelings", whose leaves are the
duas pack's categories holding the verse ids of their references).

The duas pack holds only Quranic supplications, picked by verse key below; their
Arabic, translation and transliteration are copied from quran-json.

Output is reproducible: fixed row order, no timestamps, VACUUM at the end.
Usage: python3 tools/gen_content_packs.py [output-folder]
       python3 tools/gen_content_packs.py --check   (reports the line plan of each page)
"""
import bisect
import json
import os
import sqlite3
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
MODULES = os.path.join(HERE, "node_modules")
QURAN_JSON = os.path.join(MODULES, "quran-json", "dist")
DEFAULT_OUT = os.path.join(HERE, "..", "assets", "content_packs")
RESOURCES_OUT = os.path.join(HERE, "..", "assets", "quran_resources", "core")
LINE_FONT = os.path.join(HERE, "..", "assets", "fonts", "amiri", "Amiri-Regular.ttf")
PAGE_LINES = 15

QURAN_PACK_VERSION = 3
DUAS_PACK_VERSION = 1

ARABIC_INDIC_DIGITS = str.maketrans("0123456789", "٠١٢٣٤٥٦٧٨٩")


def load(path):
    with open(path, encoding="utf-8") as f:
        return json.load(f)


def package_version(name):
    return load(os.path.join(MODULES, name, "package.json"))["version"]


def load_hafs_lists():
    """The Hafs boundary lists of quran-meta, read through node since the package is an ES module."""
    script = (
        'import * as m from "quran-meta/hafs";'
        "console.log(JSON.stringify({juz: m.JuzList, page: m.PageList,"
        " quarter: m.HizbQuarterList, surah: m.SurahList}));"
    )
    out = subprocess.run(["node", "--input-type=module", "-e", script], cwd=HERE,
                         check=True, capture_output=True, text=True).stdout
    return json.loads(out)


class Quran:
    """Verses of quran-json joined with the boundaries of quran-meta."""

    def __init__(self):
        self.arabic = load(os.path.join(QURAN_JSON, "quran.json"))
        self.english = load(os.path.join(QURAN_JSON, "quran_en.json"))
        self.transliteration = load(os.path.join(QURAN_JSON, "quran_transliteration.json"))
        self.lists = load_hafs_lists()
        if len(self.arabic) != 114 or len(self.english) != 114 or len(self.transliteration) != 114:
            sys.exit("quran-json does not hold 114 surahs")
        self.verse_ids = {}  # (surah, ayah) -> global verse id, 1..6236
        next_id = 1
        for surah in self.arabic:
            info = self.lists["surah"][surah["id"]]
            if info[0] != next_id or info[1] != len(surah["verses"]):
                sys.exit(f"quran-json and quran-meta disagree on surah {surah['id']}")
            for verse in surah["verses"]:
                self.verse_ids[(surah["id"], verse["id"])] = next_id
                next_id += 1
        self.verse_count = next_id - 1

    @staticmethod
    def _part_of(boundaries, verse_id):
        """Index of the part (page, juz, quarter) whose first verse id is the last one <= verse_id."""
        # boundaries[0] is a placeholder and the last entry is one past the final verse.
        return bisect.bisect_right(boundaries, verse_id, 1, len(boundaries) - 1) - 1

    def page(self, verse_id):
        return self._part_of(self.lists["page"], verse_id)

    def juz(self, verse_id):
        return self._part_of(self.lists["juz"], verse_id)

    def hizb(self, verse_id):
        return (self._part_of(self.lists["quarter"], verse_id) - 1) // 4 + 1

    def surah_name(self, surah):
        return self.arabic[surah - 1]["transliteration"]

    def verse(self, surah, ayah):
        index = ayah - 1
        return {
            "arabic": self.arabic[surah - 1]["verses"][index]["text"],
            "english": self.english[surah - 1]["verses"][index]["translation"],
            "transliteration": self.transliteration[surah - 1]["verses"][index]["transliteration"],
        }

    def passage(self, key):
        """The verses of a key like "2:201" or "14:40-41", joined with single spaces."""
        surah_text, ayahs = key.split(":")
        surah = int(surah_text)
        first, _, last = ayahs.partition("-")
        verses = [self.verse(surah, ayah) for ayah in range(int(first), int(last or first) + 1)]
        joined = {field: " ".join(v[field] for v in verses) for field in verses[0]}
        joined["reference"] = f"{self.surah_name(surah)} · {key}"
        return joined


QURAN_SCHEMA = """
CREATE TABLE _pack_meta (key TEXT PRIMARY KEY, value TEXT);
CREATE TABLE quran_surahs (
    id INTEGER PRIMARY KEY, name_simple TEXT, name_arabic TEXT, name_complex TEXT,
    verses_count INTEGER, pages TEXT, revelation_place TEXT, revelation_order INTEGER,
    bismillah_pre INTEGER);
CREATE TABLE quran_juzs (
    id INTEGER PRIMARY KEY, juz_number INTEGER, verse_mapping TEXT,
    first_verse_id INTEGER, last_verse_id INTEGER, verses_count INTEGER);
CREATE TABLE quran_words (
    id INTEGER PRIMARY KEY, position INTEGER, audio_url TEXT, char_type_name TEXT,
    code_v2 TEXT, text_uthmani TEXT, text_qpc_hafs TEXT, page_number INTEGER,
    line_number INTEGER, translation TEXT, translation_en TEXT, verse_key TEXT,
    verse_id INTEGER, verse_number INTEGER, hizb_number INTEGER, juz_number INTEGER,
    chapter_id INTEGER);
CREATE INDEX quran_words_by_chapter ON quran_words (chapter_id, verse_number, position);
CREATE INDEX quran_words_by_page ON quran_words (page_number, verse_id, position);
CREATE INDEX quran_words_by_verse ON quran_words (verse_id, position);
CREATE TABLE quran_translations (chapter_id INTEGER, verse_number INTEGER, text TEXT, verse_id INTEGER);
CREATE INDEX quran_translations_by_chapter ON quran_translations (chapter_id, verse_number);
CREATE INDEX quran_translations_by_verse ON quran_translations (verse_id);
CREATE TABLE quran_reciters (
    id INTEGER PRIMARY KEY, reciter_id INTEGER, name TEXT, translated_name TEXT, style TEXT,
    qirat TEXT, external_audio_folder TEXT, external_verse_by_verse INTEGER, is_available INTEGER);
CREATE TABLE quran_word_timings (
    reciter_id INTEGER, chapter_id INTEGER, verse_number INTEGER, word_position INTEGER,
    start_ms INTEGER, end_ms INTEGER);
CREATE INDEX quran_word_timings_by_chapter
    ON quran_word_timings (reciter_id, chapter_id, verse_number, word_position);
"""


def fill_quran(db, quran):
    db.executescript(QURAN_SCHEMA)
    db.execute("INSERT INTO _pack_meta VALUES ('version', ?)", (str(QURAN_PACK_VERSION),))

    for surah in quran.arabic:
        sid = surah["id"]
        first_id, count, order, _, _, meccan = quran.lists["surah"][sid]
        pages = [quran.page(first_id), quran.page(first_id + count - 1)]
        db.execute("INSERT INTO quran_surahs VALUES (?,?,?,?,?,?,?,?,?)", (
            sid, surah["transliteration"], surah["name"], None, count,
            json.dumps(pages, separators=(",", ":")), "makkah" if meccan else "madinah", order,
            0 if sid in (1, 9) else 1))

    juz_starts = quran.lists["juz"]
    by_id = {vid: key for key, vid in quran.verse_ids.items()}
    for juz in range(1, 31):
        first, last = juz_starts[juz], juz_starts[juz + 1] - 1
        mapping = {}
        for vid in range(first, last + 1):
            surah, ayah = by_id[vid]
            start = mapping.get(str(surah), f"{ayah}-").split("-")[0]
            mapping[str(surah)] = f"{start}-{ayah}"
        db.execute("INSERT INTO quran_juzs VALUES (?,?,?,?,?,?)", (
            juz, juz, json.dumps(mapping, separators=(",", ":")), first, last, last - first + 1))

    rows = []  # [id, position, kind, text, page, key, vid, ayah, hizb, juz, surah]
    for surah in quran.arabic:
        sid = surah["id"]
        for verse in surah["verses"]:
            ayah = verse["id"]
            vid = quran.verse_ids[(sid, ayah)]
            page, juz, hizb = quran.page(vid), quran.juz(vid), quran.hizb(vid)
            words = [w for w in verse["text"].split(" ") if w]
            texts = [(w, "word") for w in words] + [(str(ayah).translate(ARABIC_INDIC_DIGITS), "end")]
            for position, (text, kind) in enumerate(texts, start=1):
                rows.append([len(rows) + 1, position, kind, text, page, f"{sid}:{ayah}", vid, ayah,
                             hizb, juz, sid])
    lines = LinePlanner(rows).lines_by_word_id()
    for (word_id, position, kind, text, page, key, vid, ayah, hizb, juz, sid) in rows:
        db.execute("INSERT INTO quran_words VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)", (
            word_id, position, None, kind, None, text, None, page, lines[word_id], None, None,
            key, vid, ayah, hizb, juz, sid))

    for surah in quran.english:
        for verse in surah["verses"]:
            db.execute("INSERT INTO quran_translations VALUES (?,?,?,?)",
                       (surah["id"], verse["id"], verse["translation"],
                        quran.verse_ids[(surah["id"], verse["id"])]))


def header_lines(surah):
    """Lines a surah starting on a page keeps above its first words: name header and basmala."""
    return 0 if surah == 1 else 1 if surah == 9 else 2


class LinePlanner:
    """Derived line numbers: each page's words in 15 lines around the surah headers."""

    def __init__(self, rows):
        from fontTools.ttLib import TTFont
        font = TTFont(LINE_FONT)
        cmap, hmtx = font.getBestCmap(), font["hmtx"]
        advance = {}

        def width(text):
            total = 0
            for ch in text:
                if ch not in advance:
                    glyph = cmap.get(ord(ch))
                    advance[ch] = hmtx[glyph][0] if glyph else 0
                total += advance[ch]
            return total

        space = width(" ")
        self.pages = {}  # page -> list of runs: (surah, starts_here, [(word_id, width)])
        for (word_id, position, kind, text, page, key, vid, ayah, hizb, juz, sid) in rows:
            shown = "\ufd3f" + text + "\ufd3e" if kind == "end" else text
            runs = self.pages.setdefault(page, [])
            if not runs or runs[-1][0] != sid:
                runs.append((sid, ayah == 1 and position == 1, []))
            runs[-1][2].append((word_id, width(shown) + space))
        full = sorted(sum(w for run in runs for _, w in run[2]) / PAGE_LINES
                      for runs in self.pages.values() if not any(r[1] for r in runs))
        self.line_width = round(full[len(full) // 2])

    def plan(self, page):
        """The page's runs as (first line, reserved header lines, [[word ids] per line])."""
        runs = self.pages[page]
        reserved = [header_lines(sid) if starts else 0 for sid, starts, _ in runs]
        free = PAGE_LINES - sum(reserved)
        widths = [sum(w for _, w in words) for _, _, words in runs]
        counts = [max(1, min(len(words), -(-total // self.line_width)))
                  for (_, _, words), total in zip(runs, widths)]
        while sum(counts) > free:
            # Take a line from the run whose lines stay the narrowest without it.
            i = min((i for i, c in enumerate(counts) if c > 1), key=lambda i: widths[i] / (counts[i] - 1))
            counts[i] -= 1
        plan, line = [], 1
        for (sid, starts, words), keep, count in zip(runs, reserved, counts):
            line += keep
            plan.append((line, keep, balanced([w for _, w in words], count), [i for i, _ in words]))
            line += count
        return plan

    def lines_by_word_id(self):
        lines = {}
        for page in self.pages:
            for first, _, breaks, ids in self.plan(page):
                for offset, (start, end) in enumerate(zip([0] + breaks, breaks + [len(ids)])):
                    for word_id in ids[start:end]:
                        lines[word_id] = first + offset
        return lines


def balanced(widths, count):
    """Break points splitting `widths` into `count` non-empty lines whose widest line is smallest."""
    def lines_needed(cap):
        needed, current = 1, 0
        for w in widths:
            if current and current + w > cap:
                needed, current = needed + 1, 0
            current += w
        return needed

    low, high = max(widths), sum(widths)
    while low < high:
        middle = (low + high) // 2
        if lines_needed(middle) <= count:
            high = middle
        else:
            low = middle + 1
    breaks, current = [], 0
    for i, w in enumerate(widths):
        lines_left = count - len(breaks)
        # Break when the cap is reached, or when every remaining word must open a line of its own.
        if i and (current + w > low or len(widths) - i < lines_left):
            if len(breaks) < count - 1:
                breaks.append(i)
                current = 0
        current += w
    return breaks


def check(quran):
    """Prints the line plan of every page and fails on a broken header rule."""
    rows = []
    for surah in quran.arabic:
        for verse in surah["verses"]:
            vid = quran.verse_ids[(surah["id"], verse["id"])]
            words = [w for w in verse["text"].split(" ") if w] + [str(verse["id"])]
            for position, text in enumerate(words, start=1):
                rows.append([len(rows) + 1, position, "word", text, quran.page(vid), "", vid,
                             verse["id"], 0, 0, surah["id"]])
    planner = LinePlanner(rows)
    broken = 0
    for page in sorted(planner.pages):
        parts = []
        for (sid, starts, _), (first, keep, breaks, _) in zip(planner.pages[page], planner.plan(page)):
            last = first + len(breaks)
            ok = 1 <= first - keep and last <= PAGE_LINES and (not starts or keep == header_lines(sid))
            broken += not ok
            parts.append(f"{sid}{'*' if starts else ''}:{first}-{last}{'' if ok else ' BROKEN'}")
        print(f"page {page}: " + ", ".join(parts))
    print(f"{len(planner.pages)} pages, line width {planner.line_width}, {broken} broken header rules")
    return broken == 0


# Quranic supplications by category. Names carry the number the category list sorts by.
DUAS = [
    ("1. Quranic Duas", [
        ("Good in this world and the next", "2:201"),
        ("Accept from us", "2:127"),
        ("Show us our rites", "2:128"),
        ("Do not burden us beyond our strength", "2:286"),
        ("Grant us what You promised", "3:194"),
    ]),
    ("2. Istighfar", [
        ("The repentance of Adam", "7:23"),
        ("The plea of Yunus", "21:87"),
        ("Forgive and have mercy", "23:118"),
        ("We have believed, so forgive us", "3:16"),
        ("I have wronged myself", "28:16"),
        ("Forgive our sins and excesses", "3:147"),
    ]),
    ("3. Patience & Gratitude", [
        ("Pour upon us patience", "2:250"),
        ("Enable me to be grateful", "27:19"),
        ("Gratitude for parents and offspring", "46:15"),
    ]),
    ("4. Trust", [
        ("Allah is sufficient for me", "9:129"),
        ("Sufficient for us is Allah", "3:173"),
        ("Upon You we have relied", "60:4"),
    ]),
    ("5. Protection of Iman", [
        ("Let not our hearts deviate", "3:8"),
        ("Register us among the witnesses", "3:53"),
        ("We have heard a caller to faith", "3:193"),
        ("Let me die a Muslim", "12:101"),
    ]),
    ("6. Salah", [
        ("Make me an establisher of prayer", "14:40-41"),
    ]),
    ("7. Love & Respect", [
        ("Mercy for parents", "17:24"),
    ]),
    ("8. Marriage & Children", [
        ("Comfort of our eyes", "25:74"),
        ("Good offspring", "3:38"),
        ("Do not leave me alone", "21:89"),
    ]),
    ("9. Exams", [
        ("Increase me in knowledge", "20:114"),
        ("Expand my breast", "20:25-28"),
    ]),
    ("10. Fear", [
        ("Save me from the wrongdoing people", "28:21"),
        ("Make us not a trial", "10:85-86"),
    ]),
    ("11. Travel", [
        ("Boarding a means of travel", "43:13-14"),
        ("In the name of Allah is its course", "11:41"),
    ]),
    ("12. Home", [
        ("A blessed landing place", "23:29"),
    ]),
    ("13. Difficulties & Happiness", [
        ("Adversity has touched me", "21:83"),
        ("In need of any good", "28:24"),
    ]),
    ("14. Duas for the Ummah", [
        ("Forgive us and our brothers", "59:10"),
    ]),
    ("15. Death", [
        ("Let us die as Muslims", "7:126"),
    ]),
]

# At least one passage for every feeling the feelings screen lists, picked by verse key.
FEELINGS = [
    ("Sad", ["9:40", "12:86"]),
    ("Anxious", ["13:28", "2:286"]),
    ("Angry", ["3:134", "7:200"]),
    ("Overwhelmed", ["2:286", "94:5-6"]),
    ("Depressed", ["39:53", "93:3"]),
    ("Scared", ["3:173", "20:46"]),
    ("Lonely", ["2:186", "50:16"]),
    ("Hurt", ["12:86", "3:139"]),
    ("Tired", ["65:7", "94:5-6"]),
    ("Lost", ["1:6", "93:7"]),
    ("Desperate", ["21:83", "12:87"]),
    ("Defeated", ["3:139", "2:250"]),
    ("Humiliated", ["3:26"]),
    ("Unloved", ["19:96", "85:14"]),
    ("Weak", ["4:28", "28:24"]),
    ("Guilty", ["39:53", "7:23"]),
    ("Regret", ["7:23", "3:135"]),
    ("Rage", ["3:134", "41:34"]),
    ("Hatred", ["59:10", "41:34"]),
    ("Suicidal", ["4:29", "39:53", "12:87"]),
    ("Urge to Sin", ["12:33", "7:201"]),
    ("Uncertain", ["2:216", "65:3"]),
    ("Confused", ["20:25-28", "1:6"]),
    ("Doubtful", ["2:147", "3:8"]),
    ("Nervous", ["20:25-28", "3:173"]),
    ("Uneasy", ["13:28", "48:4"]),
    ("Insecure", ["9:51", "3:26"]),
    ("Irritated", ["3:134", "16:127"]),
    ("Impatient", ["2:153", "70:5"]),
    ("Indecisive", ["3:159", "28:22"]),
    ("Jealous", ["4:32", "59:10"]),
    ("Envious", ["113:1-5", "4:32"]),
    ("Bored", ["94:7-8", "51:56"]),
    ("Lazy", ["94:7-8", "53:39"]),
    ("Greedy", ["59:9", "102:1-2"]),
    ("Offended", ["25:63", "41:34"]),
    ("Disbelief", ["3:8", "3:193"]),
    ("Hypocritical", ["61:2-3", "3:8"]),
    ("Nostalgic", ["93:4", "87:17"]),
    ("Desire", ["3:14", "79:40-41"]),
    ("Aroused", ["24:30", "23:5"]),
    ("Grateful", ["27:19", "14:7"]),
    ("Happy", ["10:58"]),
    ("Peaceful", ["89:27-30", "13:28"]),
    ("Content", ["9:59", "93:5"]),
    ("Love", ["3:31", "2:165"]),
    ("Confident", ["3:160", "65:3"]),
    ("Determined", ["3:159", "29:69"]),
    ("Satisfied", ["98:8", "93:5"]),
    ("Curious", ["20:114", "3:190-191"]),
    ("Anticipation", ["2:214", "94:5-6"]),
]

DUAS_SCHEMA = """
CREATE TABLE _pack_meta (key TEXT PRIMARY KEY, value TEXT);
CREATE TABLE duas (
    id INTEGER PRIMARY KEY, category TEXT, title TEXT, arabic_text TEXT,
    english_translation TEXT, transliteration TEXT, reference TEXT, arabic_reference TEXT,
    virtue TEXT, explanation TEXT, audio_url TEXT);
CREATE INDEX duas_by_category ON duas (category, id);
CREATE TABLE feelings_duas (
    id INTEGER PRIMARY KEY, category TEXT, title TEXT, arabic_text TEXT, transliteration TEXT,
    translation TEXT, source TEXT, arabic_reference TEXT, virtue TEXT, explanation TEXT,
    audio_url TEXT);
CREATE INDEX feelings_duas_by_category ON feelings_duas (category COLLATE NOCASE, id);
"""


def fill_duas(db, quran):
    db.executescript(DUAS_SCHEMA)
    db.execute("INSERT INTO _pack_meta VALUES ('version', ?)", (str(DUAS_PACK_VERSION),))
    dua_id = 1
    for category, entries in DUAS:
        for title, key in entries:
            p = quran.passage(key)
            db.execute("INSERT INTO duas VALUES (?,?,?,?,?,?,?,?,?,?,?)", (
                dua_id, category, title, p["arabic"], p["english"], p["transliteration"],
                p["reference"], None, None, None, None))
            dua_id += 1
    feeling_id = 1
    for feeling, keys in FEELINGS:
        for key in keys:
            p = quran.passage(key)
            db.execute("INSERT INTO feelings_duas VALUES (?,?,?,?,?,?,?,?,?,?,?)", (
                feeling_id, "Feeling " + feeling, "", p["arabic"], p["transliteration"],
                p["english"], p["reference"], None, None, None, None))
            feeling_id += 1


def write_pack(path, fill, quran):
    temp = path + ".tmp"
    if os.path.exists(temp):
        os.remove(temp)
    db = sqlite3.connect(temp)
    try:
        with db:
            fill(db, quran)
        db.execute("VACUUM")
    finally:
        db.close()
    os.replace(temp, path)


# Our own short list of recitation rules; each example ayah is taken from the pack by its key.
TAJWEED_RULES = [
    ("izhar", "Izhar", "Clear pronunciation",
     "A nun sakinah or tanween before one of the six throat letters is pronounced clearly, without ghunnah.",
     "2:62"),
    ("idgham", "Idgham", "Merging",
     "A nun sakinah or tanween before one of the letters of yarmalun merges into the next letter; "
     "before ya, nun, mim and waw it keeps a ghunnah.",
     "2:8"),
    ("iqlab", "Iqlab", "Conversion",
     "A nun sakinah or tanween before ba turns into a hidden mim, held with ghunnah for two counts.",
     "2:27"),
    ("ikhfa", "Ikhfa", "Concealment",
     "A nun sakinah or tanween before the remaining fifteen letters is hidden, between clear and merged, "
     "with ghunnah.",
     "2:4"),
    ("ikhfa-shafawi", "Ikhfa Shafawi", "Labial concealment",
     "A mim sakinah before ba is hidden with ghunnah, the lips lightly closed.",
     "105:4"),
    ("ghunnah", "Ghunnah", "Nasal sound",
     "A nun or mim with shaddah is held with a nasal sound for two counts.",
     "114:6"),
    ("qalqalah", "Qalqalah", "Echo",
     "The letters of qutb jad echo with a slight bounce when they carry a sukun, most strongly at a stop.",
     "112:1"),
    ("madd-muttasil", "Madd Muttasil", "Joined lengthening",
     "A letter of madd followed by a hamzah in the same word is lengthened for four or five counts.",
     "110:1"),
    ("lam-shamsiyyah", "Lam Shamsiyyah", "Silent lam",
     "The lam of the definite article is not pronounced before a sun letter, which takes a shaddah instead.",
     "1:3"),
    ("lam-qamariyyah", "Lam Qamariyyah", "Pronounced lam",
     "The lam of the definite article is pronounced clearly before a moon letter.",
     "1:2"),
]


def write_tajweed_rules(path, quran):
    rules = []
    for rule_id, name, subtitle, description, key in TAJWEED_RULES:
        passage = quran.passage(key)
        # No recordings are shipped: an empty audioAsset hides the play button.
        rules.append({"id": rule_id, "name": name, "subtitle": subtitle, "description": description,
                      "exampleAyah": passage["arabic"], "exampleReference": passage["reference"],
                      "audioAsset": ""})
    temp = path + ".tmp"
    with open(temp, "w", encoding="utf-8") as f:
        json.dump({"rules": rules}, f, ensure_ascii=False, indent=1)
        f.write("\n")
    os.replace(temp, path)


TOPICS_SCHEMA = """
CREATE TABLE topic (
    id INTEGER PRIMARY KEY, name TEXT, parent_topic TEXT, verses TEXT, is_featured INTEGER,
    "order" INTEGER);
"""


def verse_ids_of(quran, key):
    surah_text, ayahs = key.split(":")
    first, _, last = ayahs.partition("-")
    return [quran.verse_ids[(int(surah_text), a)] for a in range(int(first), int(last or first) + 1)]


def fill_topics(db, quran):
    db.executescript(TOPICS_SCHEMA)

    def add(name, parent, keys, order):
        ids = []
        for key in keys:
            ids += [i for i in verse_ids_of(quran, key) if i not in ids]
        db.execute("INSERT INTO topic (name, parent_topic, verses, is_featured, \"order\") VALUES (?,?,?,?,?)",
                   (name, None if parent is None else str(parent), ",".join(map(str, ids)), 1 if parent is None else 0,
                    order))
        return db.execute("SELECT last_insert_rowid()").fetchone()[0]

    supplications = add("Supplications", None, [], 1)
    for order, (category, entries) in enumerate(DUAS, start=1):
        add(category.split(". ", 1)[1], supplications, [key for _, key in entries], order)
    feelings = add("Feelings", None, [], 2)
    for order, (feeling, keys) in enumerate(FEELINGS, start=1):
        add(feeling, feelings, keys, order)


def main():
    if sys.argv[1:] == ["--check"]:
        sys.exit(0 if check(Quran()) else 1)
    out = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else DEFAULT_OUT)
    resources = RESOURCES_OUT if len(sys.argv) <= 1 else out
    os.makedirs(out, exist_ok=True)
    quran = Quran()
    write_pack(os.path.join(out, "quran.sqlite"), fill_quran, quran)
    write_pack(os.path.join(out, "duas.sqlite"), fill_duas, quran)
    write_pack(os.path.join(resources, "qurantopics.db"), fill_topics, quran)
    write_tajweed_rules(os.path.join(resources, "tajweed_rules.json"), quran)
    print(f"content packs from quran-json {package_version('quran-json')} and quran-meta "
          f"{package_version('quran-meta')}: {quran.verse_count} verses -> {out}")


if __name__ == "__main__":
    main()
