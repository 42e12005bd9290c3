#!/usr/bin/env bash
# Draws the button pictures and the reader's icon anew in every size from their vector sources
# (resources/images/source/, resources/linux/icons/pelmaro.svg) into resources/images/SIZE/ and
# the Windows icon resources/windows/pelmaro.ico; see scripts/pictures.py. Run it after changing
# a source, and commit what it writes.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh pictures
/usr/bin/python3 scripts/pictures.py
