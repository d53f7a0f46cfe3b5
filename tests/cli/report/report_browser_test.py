"""--report's pages as a person sees them: each page is loaded from disk by
headless Chromium, and the DOM it draws is read back (--dump-dom) against the
run's own --json document: the number of findings shown, the sweep grid's
links, the matrix timeline's intervals, the fuzzed members, and a hostile
plug-in's script and markup shown as text, with no element of theirs made and
none of their script run. A screenshot of each page stays in OUTPUT.

    report_browser_test.py CHROMIUM HOSTSIM OUTPUT DORVANE PLANTED HOSTILE
"""
import html.parser
import json
import os
import subprocess
import sys
import tempfile

HOSTILE_MARK = "data-hostile-ran"


class Page(html.parser.HTMLParser):
    """The elements of a dumped DOM: tag, attributes and the text inside each."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.elements = []
        self.open = []
        self.text = []

    def handle_starttag(self, tag, attrs):
        element = {"tag": tag, "attrs": dict(attrs), "text": []}
        self.elements.append(element)
        if tag not in ("meta", "br", "img", "input", "link", "hr"):
            self.open.append(element)

    def handle_endtag(self, tag):
        while self.open:
            if self.open.pop()["tag"] == tag:
                break

    def handle_data(self, data):
        self.text.append(data)
        for element in self.open:
            element["text"].append(data)

    def having(self, tag=None, cls=None):
        return [e for e in self.elements if (tag is None or e["tag"] == tag) and
                (cls is None or cls in e["attrs"].get("class", "").split())]

    @staticmethod
    def text_of(element):
        return "".join(element["text"])


def run_hostsim(hostsim, arguments):
    run = subprocess.run([hostsim] + arguments, capture_output=True)
    return run.returncode, run.stdout, run.stderr.decode(errors="replace")


def load(chromium, profile, page_path, screenshot):
    common = [chromium, "--headless", "--disable-gpu", "--no-sandbox", "--user-data-dir=" + profile,
              "--hide-scrollbars", "--window-size=1280,1600"]
    url = "file://" + os.path.abspath(page_path)
    dom = subprocess.run(common + ["--dump-dom", url], capture_output=True, timeout=120)
    if dom.returncode != 0:
        raise RuntimeError("chromium --dump-dom exited %d: %s" % (dom.returncode, dom.stderr[-500:]))
    shot = subprocess.run(common + ["--screenshot=" + os.path.abspath(screenshot), url], capture_output=True,
                          timeout=120)
    if shot.returncode != 0:
        raise RuntimeError("chromium --screenshot exited %d" % shot.returncode)
    parsed = Page()
    parsed.feed(dom.stdout.decode("utf-8", errors="replace"))
    return parsed


def page_faults(page, document):
    """What every page must show: its script ran and drew each finding once, and
    no element or script came from the run's text."""
    faults = []
    root = page.having("html")[0]["attrs"]
    if root.get(HOSTILE_MARK) is not None or any(HOSTILE_MARK in e["attrs"] for e in page.elements):
        faults.append("a script of the plug-in's ran: the page has " + HOSTILE_MARK)
    scripts = page.having("script")
    if len(scripts) != 2:
        faults.append("the page has %d script elements, not its own two" % len(scripts))
    for tag in ("img", "b", "style"):
        if len(page.having(tag)) != (1 if tag == "style" else 0):
            faults.append("the page has %d <%s> elements: markup of the run became elements" %
                          (len(page.having(tag)), tag))
    expected = sum(len(document.get(mode, {}).get("findings", [])) for mode in ("sweep", "fuzz"))
    if root.get("data-rendered") is None:
        faults.append("the page's own script did not run (or failed before its end)")
    shown = page.having("article", "finding")
    if len(shown) != expected or root.get("data-rendered") != str(expected):
        faults.append("the page shows %d findings; the document has %d" % (len(shown), expected))
    ids = {e["attrs"].get("id") for e in shown}
    for link in page.having("a"):
        target = link["attrs"].get("href", "")
        if target.startswith("#") and target[1:] not in ids:
            faults.append("a link goes to %s, which is no finding shown" % target)
    return faults


def sweep_faults(page, document):
    faults = []
    sweep = document["sweep"]
    drawn = {e["attrs"]["id"]: Page.text_of(e) for e in page.having("article", "finding")}
    for number, finding in enumerate(sweep["findings"], 1):
        text = drawn.get("sweep-finding-%d" % number, "")
        for part in (finding["kind"], finding["replay"], finding["detail"]):
            if part not in text:
                faults.append("finding %d does not show %r" % (number, part))
    # Each failed run with findings is one red cell of its path's grid, named
    # by the kind of the finding it links to; a plain run's own finding has none.
    found = page.having("td", "cell-found")
    kinds = {f["kind"] for f in sweep["findings"]}
    plain_paths = {f["path"] for f in sweep["findings"] if f.get("position") is None}
    expected = sum(p["runsWithFindings"] - (p["path"] in plain_paths or "load" in plain_paths) for p in sweep["paths"])
    if len(found) != expected:
        faults.append("the grid has %d red cells; the sweep had %d failed runs with findings" % (len(found), expected))
    faults += ["a red cell says %r, no kind of a finding" % Page.text_of(cell)
               for cell in found if Page.text_of(cell) not in kinds]
    return faults


def matrix_faults(page, document):
    faults = []
    boxes = page.having("li", "interval")
    shown = [e["attrs"].get("data-version") for e in boxes]
    wanted = [row["version"] for row in document["matrix"]]
    if shown != wanted:
        faults.append("the timeline shows %s, the matrix has %s" % (shown, wanted))
    for box, row in zip(boxes, document["matrix"]):
        if "below" in row:
            words = row["version"] + " \u2013 " + ("on" if row["below"] is None else "below " + row["below"])
            if words not in Page.text_of(box):
                faults.append("the interval of %s does not say %r" % (row["version"], words))
    changed = [Page.text_of(e) for e in page.having("ul", "changes")]
    if not any("interface level 12 -> 13" in text for text in changed):
        faults.append("no threshold says the interface level goes from 12 to 13: %s" % changed)
    return faults


def fuzz_faults(page, document):
    """One row per fuzzed member, in the document's order."""
    table = [e for e in page.having("section") if e["attrs"].get("id") == "fuzz"]
    rows = [e for e in page.having("td", "mono") if table and e in page.elements]
    shown = [Page.text_of(cell) for cell in rows if Page.text_of(cell) in
             {m["member"] for m in document["fuzz"]["members"]}]
    wanted = [m["member"] for m in document["fuzz"]["members"]]
    return [] if shown == wanted else ["the fuzzed members shown are %s, not %s" % (shown[:5], wanted[:5])]


def hostile_faults(page, document):
    """The hostile plug-in's lines are on the page as the characters it wrote."""
    text = "".join(page.text)
    faults = []
    for part in ("Error: <script>document.documentElement.setAttribute('data-hostile-ran','yes')</script>",
                 "</style><img src=x onerror=", '"double" \'single\' \\xff\\xfe\\xc3(', "&amp; <!--",
                 "Markup</script><script>document.title='ran'</script>"):
        if part not in text:
            faults.append("the page does not show the plug-in's %r as text" % part)
    title = page.having("title")
    if title and "ran" == Page.text_of(title[0]):
        faults.append("the plug-in's script set the title")
    return faults


def replay_faults(page, document):
    """The replays hold the markup of --env; sweep_faults finds each on the page as text."""
    if not any("</script><script>" in f["replay"] for f in document["sweep"]["findings"]):
        return ["no finding's replay holds the markup of --env"]
    return []


def main(arguments):
    chromium, hostsim, output, dorvane, planted, hostile = arguments
    os.makedirs(output, exist_ok=True)
    markup = ["--env", "HOSTILE_AT_LOAD=markup"]
    cases = [
        # name, the run's arguments, its exit status, the checks beside page_faults
        ("sweep", ["--sweep", "--env", "PLANTED=lose", "--call", "Planted.Raise", planted], 1, [sweep_faults]),
        ("matrix", ["--matrix", dorvane], 0, [matrix_faults]),
        ("fuzz", ["--fuzz", "2", dorvane], 0, [fuzz_faults]),
        ("hostile-listing", markup + [hostile], 0, [hostile_faults]),
        ("hostile-lint", ["--lint"] + markup + [hostile], 1, [hostile_faults]),
        # A crash on the path: a finding whose replay holds the markup of --env.
        ("hostile-sweep", ["--sweep", "--ways", "missing"] + markup +
         ["--env", "NOTE=</script><script>document.documentElement.setAttribute('data-hostile-ran','yes')</script>",
          "--call", "Hostile.Crash", hostile], 1, [sweep_faults, replay_faults]),
    ]
    faults = []
    with tempfile.TemporaryDirectory() as profile:
        for name, run, status, checks in cases:
            page_path = os.path.join(output, name + ".html")
            if os.path.exists(page_path):
                os.remove(page_path)
            got, stdout, stderr = run_hostsim(hostsim, run + ["--json", "--report", page_path])
            if got != status:
                faults.append("%s: hostsim exited %d, not %d: %s" % (name, got, status, stderr.strip()))
                continue
            document = json.loads(stdout)
            page = load(chromium, profile, page_path, os.path.join(output, name + ".png"))
            found = page_faults(page, document)
            for check in checks:
                found += check(page, document)
            faults += ["%s: %s" % (name, fault) for fault in found]
            size = os.path.getsize(page_path)
            with open(os.path.join(output, name + ".png"), "rb") as shot:
                if shot.read(8) != b"\x89PNG\r\n\x1a\n":
                    faults.append("%s: the screenshot is no PNG" % name)
            print("%s: %d bytes, %d findings shown, screenshot %s" %
                  (name, size, len(page.having("article", "finding")), os.path.join(output, name + ".png")))
    for fault in faults:
        print("FAULT " + fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
