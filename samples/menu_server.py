#!/usr/bin/env python3
"""The run command's sample menu server: the files of a folder, and tessel_v5/answer.html with the answer its
query carries (answer=...) written into the page, since the pages' scripts cannot change what is painted.
   menu_server.py ADDRESS PORT FOLDER"""
import functools
import html
import http.server
import sys
import urllib.parse

ANSWER_PAGE = "/tessel_v5/answer.html"
ANSWER_MARK = "<!--answer-->"


class MenuPages(http.server.SimpleHTTPRequestHandler):
    def do_GET(self):
        url = urllib.parse.urlsplit(self.path)
        if url.path != ANSWER_PAGE:
            return super().do_GET()
        answer = urllib.parse.parse_qs(url.query).get("answer", [""])[0]
        with open(self.translate_path(url.path), encoding="utf-8") as page:
            body = page.read().replace(ANSWER_MARK, html.escape(answer)).encode("utf-8")
        self.send_response(200)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


if __name__ == "__main__":
    address, port, folder = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    handler = functools.partial(MenuPages, directory=folder)
    http.server.ThreadingHTTPServer((address, port), handler).serve_forever()
