#!/usr/bin/env python3
"""Reads an HTML page as a browser's parser does and prints, as JSON, the
text of its <pre> blocks, the links (href and text) and the ids, so a test
can compare them with the listing. Usage: html_text.py PAGE.html"""
import json
import sys
from html.parser import HTMLParser


class Page(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.pre = []
        self.in_pre = 0
        self.links = []
        self.link = None
        self.ids = []
        self.ids_in_pre = []

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        self.pre_start = False
        if "id" in attrs:
            self.ids.append(attrs["id"])
            if self.in_pre:
                # Where in the <pre> text the id stands, in UTF-8 bytes.
                at = len("".join(self.pre).encode("utf-8"))
                self.ids_in_pre.append([attrs["id"], at])
        if tag == "pre":
            self.in_pre += 1
            self.pre_start = True
        if tag == "a" and "href" in attrs:
            self.link = {"href": attrs["href"], "text": ""}

    def handle_endtag(self, tag):
        if tag == "pre":
            self.in_pre -= 1
        if tag == "a" and self.link is not None:
            self.links.append(self.link)
            self.link = None

    def handle_data(self, data):
        if self.in_pre:
            # A browser drops one line end right after <pre>.
            if getattr(self, "pre_start", False) and data.startswith("\n"):
                data = data[1:]
            self.pre.append(data)
        self.pre_start = False
        if self.link is not None:
            self.link["text"] += data


with open(sys.argv[1], "rb") as f:
    text = f.read().decode("utf-8").replace("\r\n", "\n").replace("\r", "\n")
page = Page()
page.feed(text)
page.close()
json.dump({"pre": "".join(page.pre), "links": page.links, "ids": page.ids,
           "idsInPre": page.ids_in_pre}, sys.stdout)
