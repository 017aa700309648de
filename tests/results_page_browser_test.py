"""The results page in a real browser: headless Chromium, driven from
outside over its DevTools protocol on a pipe (the page has no script of its
own). For the page of examples/osm_points.prog and of the case of hostile
tips and links: the page loads nothing from elsewhere; each picture loads
and is shown at its natural size; each area of its image map stands where
its marker or region is drawn, and is what the browser finds under the
pointer there; the areas have the tips and links their rows ask for and no others;
and a screenshot of the page is not blank.

usage: results_page_browser_test.py MINIHOST EXAMPLES_DIR CASES_DIR
"""
import base64
import csv
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import zlib

# The probe's flags: without the background-network ones, the browser's own
# connections are refused by a closed network and slow it down.
CHROMIUM_FLAGS = ["--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                  "--disable-background-networking", "--disable-component-update", "--disable-sync",
                  "--remote-debugging-pipe"]


def png_pixels(data):
    """(width, height, rows of (r, g, b) tuples) of an 8-bit PNG without
    interlace: the pictures cairo writes and the browser's screenshots."""
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    at, idat = 8, b""
    while at < len(data):
        n, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + n]
        if kind == b"IHDR":
            width, height, depth, color, _, _, interlace = struct.unpack(">IIBBBBB", body)
            assert depth == 8 and color in (2, 6) and interlace == 0, "a PNG form this test does not read"
        elif kind == b"IDAT":
            idat += body
        at += 12 + n
    channels = 3 if color == 2 else 4
    raw, stride, rows, prev = zlib.decompress(idat), width * channels, [], bytearray(width * channels)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up, corner = prev[i], prev[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
        rows.append([tuple(line[x * channels:x * channels + 3]) for x in range(width)])
        prev = line
    return width, height, rows


class Browser:
    """Chromium with its DevTools protocol on file descriptors 3 and 4:
    JSON messages, each ended by a NUL byte."""

    def __init__(self):
        self.profile = tempfile.mkdtemp(prefix="kav-chromium-")
        to_r, self.to_w = os.pipe()
        self.from_r, from_w = os.pipe()

        def descriptors():
            os.dup2(to_r, 3)
            os.dup2(from_w, 4)

        self.process = subprocess.Popen(["chromium"] + CHROMIUM_FLAGS + ["--user-data-dir=" + self.profile],
                                        pass_fds=(3, 4), preexec_fn=descriptors, stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(to_r)
        os.close(from_w)
        self.next_id, self.buffer, self.events = 0, b"", []
        target = self.call("Target.createTarget", url="about:blank")["targetId"]
        self.session = self.call("Target.attachToTarget", targetId=target, flatten=True)["sessionId"]
        for domain in ("Page", "Network", "Runtime"):
            self.call(domain + ".enable", session=True)
        # Wide and tall enough that a picture stands whole in the view.
        self.call("Emulation.setDeviceMetricsOverride", width=1400, height=1400, deviceScaleFactor=1, mobile=False,
                  session=True)

    def call(self, method, session=False, **params):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params}
        if session:
            message["sessionId"] = self.session
        os.write(self.to_w, json.dumps(message).encode() + b"\0")
        deadline = time.monotonic() + 60
        while True:
            while b"\0" in self.buffer:
                text, self.buffer = self.buffer.split(b"\0", 1)
                reply = json.loads(text)
                if reply.get("id") == self.next_id:
                    if "error" in reply:
                        raise RuntimeError(f"{method}: {reply['error']}")
                    return reply.get("result", {})
                if "method" in reply:
                    self.events.append(reply)
            if time.monotonic() > deadline:
                raise RuntimeError(f"{method}: no answer from the browser")
            chunk = os.read(self.from_r, 1 << 20)
            if not chunk:
                raise RuntimeError("the browser ended")
            self.buffer += chunk

    def evaluate(self, expression):
        result = self.call("Runtime.evaluate", session=True, expression=expression, returnByValue=True)
        if "exceptionDetails" in result:
            raise RuntimeError(f"{expression}: {result['exceptionDetails']}")
        return result["result"].get("value")

    def open(self, url):
        self.events.clear()
        self.call("Page.navigate", session=True, url=url)
        deadline = time.monotonic() + 30
        while self.evaluate("document.readyState") != "complete":
            if time.monotonic() > deadline:
                raise RuntimeError(f"{url} did not load")
            time.sleep(0.05)

    def screenshot(self, clip=None):
        params = {"format": "png", "captureBeyondViewport": True}
        if clip:
            params["clip"] = dict(clip, scale=1)
        return base64.b64decode(self.call("Page.captureScreenshot", session=True, **params)["data"])

    def close(self):
        try:
            self.call("Browser.close")
            self.process.wait(10)
        except Exception:
            self.process.kill()
            self.process.wait()
        shutil.rmtree(self.profile, ignore_errors=True)


def pointed_at(browser, src, x, y):
    """The title of the area the browser finds at pixel (x, y) of the
    picture `src`, or the name of what else it finds there."""
    return browser.evaluate(
        f"(() => {{ const i = [...document.images].find(i => i.getAttribute('src') === {json.dumps(src)});"
        f" const r = i.getBoundingClientRect(); const e = document.elementFromPoint(r.left + {x} + 0.5,"
        f" r.top + {y} + 0.5); return e && e.tagName === 'AREA' ? e.getAttribute('title') : String(e && e.tagName); }})()")


def inside(points, x, y):
    """Whether (x, y) is inside the polygon, by the even-odd rule."""
    result = False
    for (x1, y1), (x2, y2) in zip(points, points[1:] + points[:1]):
        if (y1 > y) != (y2 > y) and x < x1 + (y - y1) * (x2 - x1) / (y2 - y1):
            result = not result
    return result


def interior_point(coords):
    """A pixel of the polygon whose neighbours 3 pixels away are inside it
    too, or None."""
    points = list(zip(coords[0::2], coords[1::2]))
    xs, ys = [p[0] for p in points], [p[1] for p in points]
    step = max(1, (max(xs) - min(xs) + max(ys) - min(ys)) // 40)
    for y in range(min(ys) + 3, max(ys) - 2, step):
        for x in range(min(xs) + 3, max(xs) - 2, step):
            if all(inside(points, x + dx, y + dy) for dx, dy in ((0, 0), (-3, 0), (3, 0), (0, -3), (0, 3))):
                return x, y
    return None


# What the page shows of itself: pictures, areas, links, and whatever could
# run or fetch.
SURVEY = """(() => {
  const images = [...document.images].map(i => {
    const r = i.getBoundingClientRect();
    return {src: i.getAttribute('src'), complete: i.complete, natural: [i.naturalWidth, i.naturalHeight],
            attrs: [+i.getAttribute('width'), +i.getAttribute('height')], shown: [r.width, r.height],
            map: i.useMap, page: [r.left + scrollX, r.top + scrollY]};
  });
  const areas = [...document.querySelectorAll('map')].map(m => ({name: m.name,
    areas: [...m.areas].map(a => ({shape: a.getAttribute('shape'), coords: a.getAttribute('coords'),
      title: a.getAttribute('title'), href: a.getAttribute('href')}))}));
  const handlers = [...document.querySelectorAll('*')].flatMap(e =>
    [...e.attributes].filter(a => a.name.startsWith('on') || a.name === 'style').map(a => e.tagName + ' ' + a.name));
  return {images, areas, handlers, scripts: document.scripts.length, frames: window.frames.length,
          links: [...document.links].map(l => [l.tagName, l.getAttribute('href')])};
})()"""


def close_to(a, b, by=24):
    return all(abs(x - y) <= by for x, y in zip(a, b))


def check_page(browser, out, expected, faults):
    """`expected`: {name: href or None}, a row each, told by a name its tip
    holds; None for a map of regions, whose tips are looked for under
    points inside them."""
    url = "file://" + os.path.join(out, "index.html")
    browser.open(url)
    page = browser.evaluate(SURVEY)
    for event in browser.events:
        if event["method"] == "Network.requestWillBeSent":
            fetched = event["params"]["request"]["url"]
            if not fetched.startswith("file://" + out + "/"):
                faults.append(f"the page fetches {fetched}")
    if page["scripts"] or page["frames"] or page["handlers"]:
        faults.append(f"scripts, frames or handlers on the page: {page}")
    if not page["images"]:
        faults.append("the page shows no picture")
    maps = {m["name"]: m["areas"] for m in page["areas"]}
    seen = {}
    for image in page["images"]:
        with open(os.path.join(out, image["src"]), "rb") as f:
            width, height, pixels = png_pixels(f.read())
        if not image["complete"] or image["natural"] != [width, height] or image["attrs"] != [width, height] \
                or image["shown"] != [width, height]:
            faults.append(f"{image['src']} of {width}x{height} is not shown at that size: {image}")
            continue
        # As the browser shows the picture, pixel for pixel.
        left, top = image["page"]
        shown = png_pixels(browser.screenshot({"x": left, "y": top, "width": width, "height": height}))[2]
        for y in range(0, height, 37):
            for x in range(0, width, 41):
                if not close_to(shown[y][x], pixels[y][x], 8):
                    faults.append(f"{image['src']} at ({x}, {y}) is shown {shown[y][x]}, drawn {pixels[y][x]}")
                    break
        browser.evaluate(f"scrollTo(0, {top})")
        centres, regions = [], []
        for area in maps.get(image["map"].lstrip("#"), []):
            coords = [int(c) for c in area["coords"].split(",")]
            if area["shape"] == "poly":
                regions.append((coords, area["title"]))
            if area["shape"] != "circle":
                continue
            cx, cy = coords[0], coords[1]
            if not (0 <= cx < width and 0 <= cy < height):
                faults.append(f"the area at ({cx}, {cy}) is outside {image['src']}")
                continue
            centres.append(pixels[cy][cx])
            found = pointed_at(browser, image["src"], cx, cy)
            if found != area["title"]:
                faults.append(f"under the area at ({cx}, {cy}) the browser finds {found!r}, not {area['title']!r}")
            if expected is None:
                continue
            names = [n for n in expected if area["title"] and n in area["title"]]
            if len(names) != 1:
                faults.append(f"the tip {area['title']!r} holds {len(names)} of the rows' names")
                continue
            if names[0] in seen:
                faults.append(f"two areas for {names[0]!r}")
            seen[names[0]] = area["href"]
        # Every marker is drawn in one colour, which the base map is not:
        # under each area's centre stands that colour.
        counts = {}
        for row in pixels:
            for p in row:
                counts[p] = counts.get(p, 0) + 1
        base = max(counts, key=counts.get)
        if centres and (len(set(centres)) != 1 or close_to(centres[0], base) or counts[centres[0]] > width * height / 10):
            faults.append(f"not every area of {image['src']} stands on a marker: the colours under them are "
                          f"{sorted(set(centres))}, the base map's {base}")
        # A point well inside a region's outline: the region is drawn there,
        # and the browser finds its tip.
        # (A region without a value is drawn unfilled: nearly all, not all,
        # are filled.)
        checked, unfilled = 0, []
        for coords, title in sorted(regions, key=lambda r: -len(r[0]))[:40]:
            point = interior_point(coords)
            if not point:
                continue
            x, y = point
            checked += 1
            if pixels[y][x] == base:
                unfilled.append(title)
            found = pointed_at(browser, image["src"], x, y)
            if found != title:
                faults.append(f"at ({x}, {y}), inside the region of the tip {title!r}, the browser finds {found!r}")
        if regions and (checked < 20 or len(unfilled) > checked // 10):
            faults.append(f"of the {len(regions)} regions, {checked} have a point well inside, and there "
                          f"{len(unfilled)} are not drawn: {unfilled}")
    if expected is not None and seen != expected:
        faults.append(f"the areas' rows and links are {seen}, not {expected}")
    own = [h for tag, h in page["links"] if tag == "A"]
    if sorted(own) != sorted(f"tervo-{k}.{e}" for k in range(1, len(page["images"]) + 1) for e in ("tmpl", "json")):
        faults.append(f"the page's own links are {own}")
    # The whole page, as a reader sees it: more than one colour over much of it.
    _, _, whole = png_pixels(browser.screenshot())
    colours = {}
    for row in whole[::7]:
        for p in row[::7]:
            colours[p] = colours.get(p, 0) + 1
    if len(colours) < 8 or max(colours.values()) > 0.97 * sum(colours.values()):
        faults.append(f"the screenshot of {url} is blank: {len(colours)} colours")


# The countries of the world with a tip each: regions' areas are polygons.
REGION_PROGRAM = """library geo "DATA";
proc tervo mapdata=geo.world mapresponsedata=geo.countries;
   choromap area_km2 / mapid=id numlevels=5 leveltype=quantile tip=(id area_km2);
run;
"""


def main(argv):
    minihost, examples, cases = os.path.realpath(argv[1]), argv[2], argv[3]
    if not shutil.which("chromium"):
        print("chromium is not installed: on Debian, apt-get install chromium")
        return 1
    with open(os.path.join(examples, "data", "capitals.csv"), encoding="utf-8") as f:
        capitals = {row["city"]: None for row in csv.DictReader(f)}
    hostile = {"\"><script>alert(1)</script>": None, "' onmouseover='alert(2)": None,
               "</map><a href=x>3</a>": None, "&amp; &lt;four&gt;": None, "Five": None,
               "Six \"quoted\"": "https://example.org/six?a=1&b=\"><script>alert(6)</script>",
               "Seven": "HTTPS://EXAMPLE.ORG/SEVEN", "Eight": "mailto:eight@example.org", "Nine": None, "Ten": None}
    runs = [("osm_points", examples, "osm_points.prog", capitals),
            ("page_hostile_tips", os.path.join(cases, "page_hostile_tips"), "program.prog", hostile),
            ("region_tips", None, REGION_PROGRAM.replace("DATA", os.path.join(os.path.realpath(examples), "data")),
             None)]
    faults = []
    browser = Browser()
    try:
        with tempfile.TemporaryDirectory() as top:
            for name, folder, program, expected in runs:
                out = os.path.join(os.path.realpath(top), name)
                if folder is None:   # a program of the test's own
                    folder = os.path.join(os.path.realpath(top), name + "-program")
                    os.makedirs(folder)
                    with open(os.path.join(folder, "program.prog"), "w", encoding="utf-8") as f:
                        f.write(program)
                    program = "program.prog"
                subprocess.run([minihost, "run", program, "--out", out], cwd=folder, stdout=subprocess.DEVNULL,
                               check=False)
                found = []
                check_page(browser, out, expected, found)
                faults += [f"{name}: {f}" for f in found]
                print(("FAIL " if found else "ok   ") + name)
    finally:
        browser.close()
    for f in faults:
        print("  " + f)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
