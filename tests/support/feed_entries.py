#!/usr/bin/env python3
"""Reads an Atom feed with a real feed parser (feedparser) and, to be sure
it is well-formed XML, with the standard XML parser; prints what the tests
check, as JSON: {"bozo", "error", "title", "id", "updated", "links":
[{rel, href}], "entries": [{title, id, updated, links, content,
contentType}]}."""
import json
import sys
import xml.etree.ElementTree as ET

import feedparser


def links(item):
    return [{"rel": l.get("rel", ""), "href": l.get("href", "")} for l in item.get("links", [])]


def main():
    path = sys.argv[1]
    raw = open(path, "rb").read()
    ET.fromstring(raw)  # raises on anything that is not well-formed
    d = feedparser.parse(raw)
    out = {
        "bozo": bool(d.bozo),
        "error": str(d.get("bozo_exception", "")),
        "version": d.version,
        "title": d.feed.get("title", ""),
        "id": d.feed.get("id", ""),
        "updated": d.feed.get("updated", ""),
        "links": links(d.feed),
        "entries": [],
    }
    for e in d.entries:
        content = e.get("content", [{}])[0]
        out["entries"].append({
            "title": e.get("title", ""),
            "id": e.get("id", ""),
            "updated": e.get("updated", ""),
            "links": links(e),
            "content": content.get("value", ""),
            "contentType": content.get("type", ""),
        })
    print(json.dumps(out))


main()
