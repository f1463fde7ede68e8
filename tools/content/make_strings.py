"""Writes content/localization/strings.json from strings_table.py after checking it.
Usage: make_strings.py CONTENT_DIR"""
import json
import os
import re
import sys

import catalog
from drawing_names import NAMES
from strings_table import LANGUAGES, ROWS

# Romanian takes the comma-below letters; the cedilla forms are a common encoding mistake.
ROMANIAN_WRONG = {"ş": "ș", "ţ": "ț", "Ş": "Ș", "Ţ": "Ț"}


def french_spacing(text):
    # No line break between a word and the tall punctuation that follows it.
    return re.sub(r" ([?!:;»])", "\u00a0\\1", text).replace("« ", "«\u00a0")


def drawing_rows(problems):
    """One "DrawingName.<prefix>" row per catalogue drawing; a drawing without a name is an error."""
    rows = []
    for album in catalog.ALBUMS:
        for prefix, _src in album["drawings"]:
            if prefix not in NAMES:
                problems.append(f"drawing {prefix} has no display name in drawing_names.py")
                continue
            rows.append(("DrawingName." + prefix,) + tuple(NAMES[prefix]))
    return rows


def build():
    table = {}
    problems = []
    for row in ROWS + drawing_rows(problems):
        if len(row) != 1 + len(LANGUAGES):
            problems.append(f"{row[0]}: {len(row) - 1} texts instead of {len(LANGUAGES)}")
            continue
        key, texts = row[0], row[1:]
        if key in table:
            problems.append(f"{key}: duplicate key")
        entry = {}
        for lang, text in zip(LANGUAGES, texts):
            if not text.strip():
                problems.append(f"{key}: empty {lang} text")
            if text != text.strip():
                problems.append(f"{key}: {lang} text has surrounding white space")
            if lang == "Romanian" and any(c in text for c in ROMANIAN_WRONG):
                problems.append(f"{key}: Romanian text uses cedilla letters")
            if lang == "French":
                text = french_spacing(text)
            entry[lang] = text
        table[key] = entry
    return table, problems


def main():
    content = sys.argv[1]
    table, problems = build()
    if problems:
        for p in problems:
            print("strings:", p, file=sys.stderr)
        return 1
    out = os.path.join(content, "localization")
    os.makedirs(out, exist_ok=True)
    with open(os.path.join(out, "strings.json"), "w", encoding="utf-8") as f:
        json.dump(table, f, indent=2, ensure_ascii=False)
        f.write("\n")
    print(f"strings: {len(table)} keys in {len(LANGUAGES)} languages")
    return 0


if __name__ == "__main__":
    sys.exit(main())
