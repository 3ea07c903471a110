"""A simulator-control client on Python's websockets library (Debian's python3-websockets): the
one the repository's own tools use (scripts/sim_links.py), with the texts of a few answers."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
from sim_links import Client, request  # noqa: E402,F401


def error_text(code, message, id_="7"):
    return '{"jsonrpc":"2.0","error":{"code":%d,"message":"%s"},"id":%s}' % (code, message, id_)


NULL_RESULT = '{"jsonrpc":"2.0","result":null,"id":7}'
