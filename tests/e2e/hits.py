"""What a search of the shipped collection finds, from tests/data/hits.tsv (its header tells
the format), the table the store and search-page tests read as well."""

import os
import re
from typing import NamedTuple

TABLE = os.path.join(os.path.dirname(__file__), "..", "data", "hits.tsv")

ESCAPES = {"t": "\t", "0": "\0", "s": " ", "\\": "\\"}


class Search(NamedTuple):
    phrase: str
    poems: list  # the numbers of the poems found, in collection order, counting from 1


def unescaped(field):
    def resolve(match):
        if match.group("times"):
            return match.group("text") * int(match.group("times"))
        if match.group("escape") not in ESCAPES:
            raise ValueError(f"{TABLE}: unknown escape in {field!r}")
        return ESCAPES[match.group("escape")]

    return re.sub(r"\\(?:\{(?P<times>\d+):(?P<text>[^}]*)\}|(?P<escape>.?))", resolve, field)


def poem_numbers(field):
    if field == "-":
        return []
    numbers = []
    for item in field.split(" "):
        first, _, last = item.partition("-")
        numbers += range(int(first), int(last or first) + 1)
    return numbers


def read_table():
    searches = {}
    with open(TABLE, encoding="utf-8") as file:
        for line in file.read().split("\n"):
            if not line or line.startswith("#"):
                continue
            tag, phrase, poems = line.split("\t")
            assert tag not in searches, f"{TABLE}: the tag {tag!r} stands twice"
            searches[tag] = Search(unescaped(phrase), poem_numbers(poems))
    return searches


SHIPPED = read_table()


def listing(search, poems):
    """The main window's page, counter and titles once `search` has run over `poems`."""
    return ("Lexikon", str(len(search.poems)), [poems[number - 1][0] for number in search.poems])
