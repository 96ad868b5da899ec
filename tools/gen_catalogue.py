#!/usr/bin/env python3
"""Writes the offline country, state and city catalogue under assets/catalogue/.

Reads the pinned @countrystatecity/countries package from tools/node_modules and
keeps only the fields the app reads. Order follows the package: countries as in
countries.json, then each country's states as in its states.json, then each
state's cities as in its cities.json (the package's own world walk).

Usage: python3 tools/gen_catalogue.py [output-folder]
"""
import json
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
PACKAGE = os.path.join(HERE, "node_modules", "@countrystatecity", "countries")
DATA = os.path.join(PACKAGE, "dist", "data")
DEFAULT_OUT = os.path.join(HERE, "..", "assets", "catalogue")


def load(path):
    with open(path, encoding="utf-8") as f:
        return json.load(f)


def code_to_dir(folder):
    """Maps the code after the last '-' of each sub-folder name to that folder, as the package does."""
    dirs = sorted(d for d in os.listdir(folder) if os.path.isdir(os.path.join(folder, d)))
    return {d.split("-")[-1]: d for d in dirs}


def text(value):
    return value if isinstance(value, str) else ""


def build():
    countries_out, states_out, cities_out = [], [], []
    country_dirs = code_to_dir(DATA)
    for country in load(os.path.join(DATA, "countries.json")):
        code = text(country.get("iso2"))
        countries_out.append({"name": text(country.get("name")), "isoCode": code})
        country_dir = country_dirs.get(code)
        if country_dir is None:
            continue
        country_path = os.path.join(DATA, country_dir)
        states_file = os.path.join(country_path, "states.json")
        states = load(states_file) if os.path.exists(states_file) else []
        state_dirs = code_to_dir(country_path)
        for state in states:
            state_code = text(state.get("iso2"))
            states_out.append({"name": text(state.get("name")), "countryCode": code, "isoCode": state_code})
            state_dir = state_dirs.get(state_code)
            if state_dir is None:
                continue
            cities_file = os.path.join(country_path, state_dir, "cities.json")
            if not os.path.exists(cities_file):
                continue
            for city in load(cities_file):
                cities_out.append({
                    "name": text(city.get("name")),
                    "countryCode": text(city.get("country_code")) or code,
                    "stateCode": text(city.get("state_code")) or state_code,
                    # Kept as the package's text: the readers parse it themselves.
                    "latitude": text(city.get("latitude")),
                    "longitude": text(city.get("longitude")),
                })
    return countries_out, states_out, cities_out


def write(path, rows):
    # Compact records keep the city list small; one record per line keeps diffs readable.
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write("[\n")
        for i, row in enumerate(rows):
            f.write(json.dumps(row, ensure_ascii=False, separators=(",", ":")))
            f.write(",\n" if i + 1 < len(rows) else "\n")
        f.write("]\n")


def main():
    out = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else DEFAULT_OUT)
    os.makedirs(out, exist_ok=True)
    countries, states, cities = build()
    if not any(c["isoCode"] == "LK" and c["name"] == "Sri Lanka" for c in countries):
        sys.exit("catalogue lacks Sri Lanka (LK): wrong package version?")
    write(os.path.join(out, "countries.json"), countries)
    write(os.path.join(out, "states.json"), states)
    write(os.path.join(out, "cities.json"), cities)
    version = load(os.path.join(PACKAGE, "package.json"))["version"]
    print(f"catalogue from @countrystatecity/countries {version}: "
          f"{len(countries)} countries, {len(states)} states, {len(cities)} cities -> {out}")


if __name__ == "__main__":
    main()
