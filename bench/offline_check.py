#!/usr/bin/env python3
"""Checks a mirrored copy of a site off-line, against the folder the site was served from.

    offline_check.py --copy FOLDER --source SITE_ROOT [--exclude NAME ...] [--details FILE]
                     [--linked-cache FILE] [--browser CHROMIUM [--browser-page PAGE ...]
                     [--browser-search PAGE?QUERY]]

Reads every saved page (*.html, *.htm) and style sheet (*.css) of the copy and sorts the links in
it (href, src, srcset, action, poster, background; url() and @import in style sheets):

- ok: a relative link whose file is in the copy (a folder counts when it holds an index.html);
- broken: a relative link, or a link from the file-system root, whose file is not in the copy;
- server: an absolute link back to the server (http://127.0.0.1..., http://localhost...), which
  works only while the server runs;
- external links (other hosts), "#..." and other schemes (mailto:, javascript:, data:, file:) are
  counted apart and not checked.

Scripts (*.js): each saved script is compared with the site's file of the same path (changed or
not), and the server addresses written into it are counted.

With --browser, pages of the copy are loaded in headless Chromium: the uncaught script errors of
each --browser-page are counted, and the results of --browser-search (a search page of the site
with its query) are counted with those whose links lead to a file of the copy.

Completeness: the copy's root is the folder of the copy that holds the most of the site's paths;
each page (and each file) of SITE_ROOT counts as present when the same relative path is a file
below that root. Counted for all of SITE_ROOT and for the part of it that local links reach from
its index.html (what a mirror can find), which --linked-cache keeps for the next call. Paths
named by --exclude (relative to FOLDER, e.g. a tool's own data folder) are left out of the copy's
file count.

Prints one JSON object on stdout. --details writes one line per finding, "<kind>\t<file>\t<what>":
every broken and server link, changed script, script error and search result that leads nowhere.
"""

import argparse
import json
import os
import re
import subprocess
import sys
import tempfile
from html.parser import HTMLParser
from urllib.parse import unquote, urlsplit

LINK_ATTRIBUTES = {"href", "src", "action", "poster", "background"}
SERVER_HOSTS = {"127.0.0.1", "localhost", "::1"}
PAGE_EXTENSIONS = (".html", ".htm")
SERVER_URL = re.compile(rb"(?:https?:)?//(?:127\.0\.0\.1|localhost|\[::1\])[:/]", re.IGNORECASE)
CSS_LINK = re.compile(r"""url\(\s*(['"]?)([^'")]*)\1\s*\)|@import\s+(['"])([^'"]*)\3""")


class LinkCollector(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.links = []
        self.in_style = False

    def handle_starttag(self, tag, attrs):
        self.in_style = tag == "style"
        for name, value in attrs:
            if value is None:
                continue
            if name in LINK_ATTRIBUTES:
                self.links.append(value)
            elif name == "srcset":
                for candidate in value.split(","):
                    parts = candidate.split()
                    if parts:
                        self.links.append(parts[0])

    def handle_endtag(self, tag):
        if tag == "style":
            self.in_style = False

    def handle_data(self, data):
        if self.in_style:
            self.links.extend(css_links(data))


def css_links(text):
    return [m.group(2) if m.group(2) is not None else m.group(4) for m in CSS_LINK.finditer(text)]


def read_text(path):
    with open(path, "rb") as f:
        return f.read().decode("utf-8", errors="replace")


def links_of(path):
    text = read_text(path)
    if path.lower().endswith(".css"):
        return css_links(text)
    collector = LinkCollector()
    collector.feed(text)
    collector.close()
    return collector.links


def classify(link, page_dir, copy):
    """Returns 'ok', 'broken', 'server', 'external' or 'skipped'."""
    link = link.strip()
    if not link or link.startswith("#"):
        return "skipped"
    parts = urlsplit(link)
    scheme = parts.scheme.lower()
    if scheme in ("http", "https") or (not scheme and link.startswith("//")):
        return "server" if (parts.hostname or "") in SERVER_HOSTS else "external"
    if scheme or parts.path == "":
        return "skipped"  # another scheme, or "?query" alone: the same page
    path = unquote(parts.path)
    target = os.path.normpath(path if path.startswith("/") else os.path.join(page_dir, path))
    if not target.startswith(copy + os.sep):
        return "broken"  # it leaves the copy
    if os.path.isfile(target):
        return "ok"
    if os.path.isdir(target) and os.path.isfile(os.path.join(target, "index.html")):
        return "ok"
    return "broken"


def linked_files(source, start="index.html"):
    """The files of the source reachable by local links from its start page."""
    reached, queue = {start}, [start]
    while queue:
        path = queue.pop()
        if not (is_page(path) or path.endswith(".css")):
            continue
        full = os.path.join(source, path)
        for link in links_of(full):
            parts = urlsplit(link.strip())
            if parts.scheme or parts.netloc or not parts.path or parts.path.startswith("/"):
                continue
            target = os.path.normpath(os.path.join(os.path.dirname(full), unquote(parts.path)))
            if os.path.isdir(target):
                target = os.path.join(target, "index.html")
            relative = os.path.relpath(target, source)
            if relative not in reached and not relative.startswith("..") and os.path.isfile(target):
                reached.add(relative)
                queue.append(relative)
    return reached


def relative_files(root, excluded=()):
    found = set()
    for folder, dirs, files in os.walk(root):
        rel_folder = os.path.relpath(folder, root)
        dirs[:] = [d for d in dirs if os.path.normpath(os.path.join(rel_folder, d)) not in excluded]
        for name in files:
            found.add(os.path.normpath(os.path.join(rel_folder, name)))
    return found


def is_page(path):
    return path.lower().endswith(PAGE_EXTENSIONS)


def find_copy_root(copy, copy_files, source_files):
    """The folder below which the most of the source's paths exist (the shallowest on a tie)."""
    candidates = {"."}
    for path in copy_files:
        folder = os.path.dirname(path)
        while folder:
            candidates.add(folder)
            folder = os.path.dirname(folder)
    best, best_count = ".", -1
    for candidate in sorted(candidates, key=lambda c: (c.count(os.sep), c)):
        prefix = "" if candidate == "." else candidate + os.sep
        count = sum(1 for path in source_files if prefix + path in copy_files)
        if count > best_count:
            best, best_count = candidate, count
    return os.path.normpath(os.path.join(copy, best))


def check_script(copy, path, source, root_prefix, scripts, details):
    """Scripts are not rewritten by a mirror that only fixes links: counts the saved scripts that
    differ from the site's file of the same path, and the server addresses written into them."""
    with open(os.path.join(copy, path), "rb") as f:
        saved = f.read()
    found = len(SERVER_URL.findall(saved))
    scripts["server_urls"] += found
    if found:
        details.append(f"script-server\t{path}\t{found} addresses")
    if not path.startswith(root_prefix):
        return
    original = os.path.join(source, path[len(root_prefix):])
    if os.path.isfile(original):
        scripts["compared"] += 1
        with open(original, "rb") as f:
            if f.read() != saved:
                scripts["changed"] += 1
                details.append(f"script-changed\t{path}\t")


def run_browser(browser, url):
    """Loads url in a headless browser with a profile of its own (the user's is not touched);
    returns (console lines, the document as it ends up)."""
    with tempfile.TemporaryDirectory(prefix="offline_check.") as profile:
        home = {"HOME": profile, "XDG_CONFIG_HOME": profile, "XDG_CACHE_HOME": profile}
        result = subprocess.run(
            [browser, "--headless=new", "--no-sandbox", "--disable-gpu", "--enable-logging=stderr",
             "--v=0", "--virtual-time-budget=5000", f"--user-data-dir={profile}", "--dump-dom",
             url],
            capture_output=True, text=True, errors="replace", timeout=120, check=False,
            env={**os.environ, **home})
    console = [line for line in result.stderr.splitlines() if ":CONSOLE" in line]
    return console, result.stdout


def script_errors(browser, root, pages, details):
    """Uncaught script errors while the pages load. Fetches are left out: a page opened from
    the disk may not fetch other files, in the original as in a copy."""
    errors = 0
    for page in pages:
        console, _ = run_browser(browser, "file://" + os.path.join(root, page))
        for line in console:
            if "Uncaught" in line and "Failed to fetch" not in line:
                errors += 1
                details.append(f"script-error\t{page}\t{line.split(':CONSOLE', 1)[1]}")
    return errors


def search_results(browser, root, query, details):
    """The links of a search page's results, and how many of them lead to a file of the copy."""
    page = query.split("?", 1)[0]
    _, document = run_browser(browser, "file://" + os.path.join(root, query))
    results = re.search(r'<ul class="search">(.*?)</ul>', document, re.DOTALL)
    links = re.findall(r'<a href="([^"]*)"', results.group(1)) if results else []
    resolving = 0
    for link in links:
        if classify(link, os.path.dirname(os.path.join(root, page)), root) == "ok":
            resolving += 1
        else:
            details.append(f"search-result\t{query}\t{link}")
    return len(links), resolving


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--copy", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--exclude", action="append", default=[])
    parser.add_argument("--details")
    parser.add_argument("--linked-cache", help="file keeping the source's linked files between runs")
    parser.add_argument("--browser", help="a Chromium program for loading pages of the copy")
    parser.add_argument("--browser-page", action="append", default=[],
                        help="a page (below the copy's root) whose script errors are counted")
    parser.add_argument("--browser-search", help="a search page with its query, e.g. search.html?q=x")
    args = parser.parse_args()

    copy = os.path.abspath(args.copy)
    if not os.path.isdir(copy):
        sys.exit(f"offline_check: no folder {copy}")
    excluded = {os.path.normpath(e) for e in args.exclude}
    copy_files = relative_files(copy, excluded)
    source_files = {p for p in relative_files(args.source) if os.path.isfile(os.path.join(args.source, p))}
    source_pages = {p for p in source_files if is_page(p)}
    if args.linked_cache and os.path.exists(args.linked_cache):
        with open(args.linked_cache, encoding="utf-8") as f:
            linked = set(json.load(f))
    else:
        linked = linked_files(args.source)
        if args.linked_cache:
            with open(args.linked_cache, "w", encoding="utf-8") as f:
                json.dump(sorted(linked), f)
    linked_pages = {p for p in linked if is_page(p)}
    root = find_copy_root(copy, copy_files, source_files)
    root_prefix = os.path.relpath(root, copy)
    root_prefix = "" if root_prefix == "." else root_prefix + os.sep

    counts = {"ok": 0, "broken": 0, "server": 0, "external": 0, "skipped": 0}
    checked_pages = 0
    scripts = {"compared": 0, "changed": 0, "server_urls": 0}
    details = []
    for path in sorted(copy_files):
        lower = path.lower()
        if lower.endswith(".js"):
            check_script(copy, path, args.source, root_prefix, scripts, details)
            continue
        if not (is_page(lower) or lower.endswith(".css")):
            continue
        if is_page(lower):
            checked_pages += 1
        full = os.path.join(copy, path)
        for link in links_of(full):
            kind = classify(link, os.path.dirname(full), copy)
            counts[kind] += 1
            if kind in ("broken", "server"):
                details.append(f"{kind}\t{path}\t{link}")

    browser = {}
    if args.browser:
        browser["script_errors"] = script_errors(args.browser, root, args.browser_page, details)
        if args.browser_search:
            found, resolving = search_results(args.browser, root, args.browser_search, details)
            browser["search_results"] = found
            browser["search_results_resolving"] = resolving

    if args.details:
        with open(args.details, "w", encoding="utf-8") as out:
            out.write("".join(line + "\n" for line in details))

    print(json.dumps({
        "root": root,
        "files": len(copy_files),
        "pages": checked_pages,
        "links_ok": counts["ok"],
        "links_broken": counts["broken"],
        "links_server": counts["server"],
        "links_external": counts["external"],
        "scripts_compared": scripts["compared"],
        "scripts_changed": scripts["changed"],
        "script_server_urls": scripts["server_urls"],
        "source_pages": len(source_pages),
        "linked_pages": len(linked_pages),
        "pages_present": sum(1 for p in source_pages if root_prefix + p in copy_files),
        "linked_pages_present": sum(1 for p in linked_pages if root_prefix + p in copy_files),
        "source_files": len(source_files),
        "linked_files": len(linked),
        "files_present": sum(1 for p in source_files if root_prefix + p in copy_files),
        "linked_files_present": sum(1 for p in linked if root_prefix + p in copy_files),
        **browser,
    }))


if __name__ == "__main__":
    main()
