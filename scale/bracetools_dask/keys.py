"""sort's key rule: which bytes of a line make its key, and their order."""

import re

# sort compares keys as byte values with NUL above every other byte:
# NUL becomes 255 and every other byte moves down one, so that translated
# keys compare as Python compares bytes.
ORDER = bytes([255]) + bytes(range(255))
# The whole-line key that sort takes without arguments, as the index needs.
WHOLE_LINE = (1, 100)
# A word sort reads as a position: blanks, a sign and ASCII digits, then
# anything.
KEY_WORD = re.compile(r"[ \t\n\v\f\r]*([-+]?[0-9]+)", re.ASCII)


def sort_key(line, keys):
    """A line's key in sort's order: its bytes from the start position
    through the end position, the line end included, cut short where the
    line ends."""
    start, end = keys
    return line[start - 1:end].translate(ORDER)


def is_key_word(word):
    return KEY_WORD.match(word) is not None


def sort_keys(own):
    """sort's start and end positions from its words, once sort has
    accepted them."""
    start = int(KEY_WORD.match(own[0])[1]) if own else WHOLE_LINE[0]
    end = int(KEY_WORD.match(own[1])[1]) if len(own) > 1 else WHOLE_LINE[1]
    return start, end


def choose_splitters(samples, parts):
    """Up to parts - 1 distinct keys that cut the sampled keys (one list
    for each shard) into even ranges."""
    keys = sorted(k for shard in samples for k in shard)
    if parts <= 1 or not keys:
        return []
    return sorted({keys[len(keys) * i // parts] for i in range(1, parts)})
