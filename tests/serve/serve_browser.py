#!/usr/bin/env python3
"""`datalogger-cli serve` in a real browser: headless Chromium (Debian's
chromium and chromium-driver) driven over WebDriver by Selenium. The
overview shows each logger's state; a logger page draws its charts, each
line named by the depth and sensor of its span and its legend swatch in the
line's colour, with nothing the page's policy refuses; dragging across a
chart asks the API for the narrower span; the CSV downloaded equals what
`export` writes.

usage: serve_browser.py DATALOGGER_CLI SERVE_FIXTURE [--shots FOLDER]
(--shots: also save the pictures of the overview and of a logger page)"""

import json
import os
import re
import shutil
import sys
import tempfile
import time
import urllib.parse
import urllib.request

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

from serve_support import main


def browser(downloads, width=1200, height=900):
    options = webdriver.ChromeOptions()
    options.binary_location = os.environ.get("CHROMIUM") or shutil.which("chromium")
    for flag in ("--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update",
                 "--disable-sync", "--window-size=%d,%d" % (width, height)):
        options.add_argument(flag)
    # Chromium refuses to start as root with its sandbox; users are not root.
    if hasattr(os, "geteuid") and os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    options.add_experimental_option("prefs", {"download.default_directory": downloads,
                                              "download.prompt_for_download": False})
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    service = Service(executable_path=os.environ.get("CHROMEDRIVER") or shutil.which("chromedriver"))
    driver = webdriver.Chrome(options=options, service=service)
    # Every page keeps what its policy refused, from before its own scripts run.
    driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": """
        window.refused = [];
        document.addEventListener("securitypolicyviolation", (e) =>
          window.refused.push(e.violatedDirective + " " + (e.sample || e.blockedURI)));"""})
    return driver


class Page:
    """One browser for the cases, with its download folder."""

    def __init__(self):
        self.downloads = tempfile.mkdtemp(prefix="serve-downloads-")
        self.driver = browser(self.downloads)

    def wait(self, condition, timeout=60):
        return WebDriverWait(self.driver, timeout).until(lambda d: condition())

    def drawn(self):
        """Waits until the records asked last are drawn; gives the charts."""
        self.wait(lambda: self.driver.execute_script("return document.body.dataset.loading") == "no")
        return self.driver.find_elements(By.CSS_SELECTOR, ".chart canvas")

    def refused(self):
        """What the page's policy refused, by its events and in the console."""
        console = [e["message"] for e in self.driver.get_log("browser")
                   if "Content Security Policy" in e["message"]]
        return self.driver.execute_script("return window.refused") + console

    def close(self):
        self.driver.quit()
        shutil.rmtree(self.downloads, ignore_errors=True)


PAGE = Page()


def span_of(url):
    query = urllib.parse.parse_qs(urllib.parse.urlparse(url).query)
    parse = lambda t: time.mktime(time.strptime(t, "%Y-%m-%dT%H:%M:%SZ")) - time.timezone
    return parse(query["from"][0]), parse(query["to"][0])


def overview_shows_each_state_by_word_and_colour(server):
    d = PAGE.driver
    d.get(server.url)
    rows = {row.find_element(By.CSS_SELECTOR, "td a").text: row
            for row in d.find_elements(By.CSS_SELECTOR, "table.loggers tbody tr")}
    assert sorted(rows) == sorted(["T12345FE", "T2000002", "T3000003",
                                   "x/../y'\"; DROP TABLE record;--"]), sorted(rows)
    states = {name: row.find_element(By.CSS_SELECTOR, ".state") for name, row in rows.items()}
    assert {n: s.text for n, s in states.items() if n.startswith("T")} == {
        "T12345FE": "ok", "T2000002": "late", "T3000003": "failing"}
    colours = {states[n].value_of_css_property("background-color") for n in ("T12345FE", "T2000002", "T3000003")}
    assert len(colours) == 3, colours
    assert "no answer" in rows["T3000003"].text
    # Each station under its name; the loggers no collect named after them.
    stations = [h.text for h in d.find_elements(By.CSS_SELECTOR, "h2")]
    assert stations == ["Karolinenfeld", "Loggers of no station"], stations
    assert "-3 s" in rows["T12345FE"].text, rows["T12345FE"].text
    if SHOTS:
        d.set_window_size(1200, 420)
        d.save_screenshot(os.path.join(SHOTS, "serve-overview.png"))
        d.set_window_size(1200, 900)


def logger_page_draws_a_chart_per_quantity_and_zooms_by_asking_the_api(server):
    d = PAGE.driver
    d.get(server.url)
    d.find_element(By.LINK_TEXT, "T12345FE").click()
    canvases = PAGE.drawn()
    titles = [h.text for h in d.find_elements(By.CSS_SELECTOR, ".chart-box h2")]
    assert titles == ["Moisture [%]", "Temperature [°C]"], titles
    legend = d.find_element(By.CSS_SELECTOR, ".chart-box .legend").text
    assert "M1" in legend and "M3" in legend, legend
    # Each line named with its channel's depth and sensor in the station's
    # versions of the span: probe 1 was reinstalled within it.
    assert "M2 (0.1 m, TDR-2)" in legend, legend
    assert re.search(r"M1 \(0\.05 m, TDR-1; from \d{4}-\d\d-\d\d \d\d:\d\d UTC 0\.08 m, TDR-1b\)",
                     legend), legend
    assert "Station Karolinenfeld" in d.find_element(By.CSS_SELECTOR, "p.station").text
    assert "Error codes: M2 in " in d.find_element(By.CSS_SELECTOR, ".error-note").text
    asked = d.execute_script("return window.recordsRequests")
    week_from, week_to = span_of(asked[-1])
    assert abs((week_to - week_from) - 7 * 86400) < 2, asked
    # Drag across the middle of the first chart.
    chart = d.find_elements(By.CSS_SELECTOR, ".chart")[0]
    width = chart.size["width"]
    ActionChains(d).move_to_element_with_offset(chart, -width // 5, 0).click_and_hold() \
        .move_by_offset(width // 5, 0).move_by_offset(width // 10, 0).release().perform()
    PAGE.wait(lambda: len(d.execute_script("return window.recordsRequests")) > len(asked))
    PAGE.drawn()
    zoom_from, zoom_to = span_of(d.execute_script("return window.recordsRequests")[-1])
    assert week_from < zoom_from < zoom_to < week_to, (week_from, zoom_from, zoom_to, week_to)
    assert zoom_to - zoom_from < (week_to - week_from) / 2
    # The zoom lies wholly before the reinstallation: the old probe alone.
    assert zoom_to < week_to - 86400
    legend = d.find_element(By.CSS_SELECTOR, ".chart-box .legend").text
    assert "M1 (0.05 m, TDR-1)" in legend and "TDR-1b" not in legend, legend
    assert "from=" in d.find_element(By.ID, "download-csv").get_attribute("href")


def legend_swatches_have_their_lines_colours_and_the_policy_refuses_nothing(server):
    d = PAGE.driver
    d.get(server.url + "logger/T12345FE")
    PAGE.drawn()
    for span in ("week", "all"):
        d.find_element(By.CSS_SELECTOR, "button[data-span=%s]" % span).click()
        PAGE.drawn()
        # Of each chart: its lines' colours by label, and each swatch's with its label.
        charts = d.execute_script("""
            const spaced = (c) => c.replace(/\\s/g, "");
            return window.shownCharts.map((g) => ({
              lines: g.getLabels().slice(1).map((l) => [l, spaced(g.getPropertiesForSeries(l).color)]),
              swatches: [...g.getOption("labelsDiv").querySelectorAll(".dygraph-legend-line")].map((s) => [
                s.parentElement.textContent.trim(), spaced(getComputedStyle(s).borderBottomColor)])
            }));""")
        assert len(charts) == 2, charts
        for chart in charts:
            assert chart["swatches"] == chart["lines"], chart
            colours = [colour for _, colour in chart["lines"]]
            assert len(set(colours)) == len(colours), colours
    assert PAGE.refused() == [], PAGE.refused()


def error_codes_are_counted_over_the_span_not_the_reply(server):
    d = PAGE.driver
    d.get(server.url + "logger/T12345FE#all")
    PAGE.drawn()
    with urllib.request.urlopen(server.url + "api/logger/T12345FE/records?points=20000") as reply:
        every = json.load(reply)
    coded = sum(1 for e in every["errors"][1] if e is not None)
    assert coded > 40, coded
    notes = [n.text for n in d.find_elements(By.CSS_SELECTOR, ".error-note")]
    assert notes == ["Error codes: M2 in %d records, marked in red (first: M2=ERR009)" % coded], notes


def flagged_values_are_ringed_and_named_in_the_legend(server):
    """The fixture's T1 out of range and M3's operator's flag, in the week
    shown: a ring of their kind's colour on each flagged value, and under
    their charts a legend that names their kinds in the operator's words."""
    d = PAGE.driver
    d.get(server.url + "logger/T12345FE#week")
    PAGE.drawn()
    with urllib.request.urlopen(server.url + "api/logger/T12345FE/records?points=20000") as reply:
        every = json.load(reply)
    bits = d.execute_script(
        "return JSON.parse(document.getElementById('logger-facts').textContent).flags")
    hot = [t for t, f in zip(every["time"], every["flags"][3]) if f & bits["range_high"]]
    dug = [t for t, f in zip(every["time"], every["flags"][2]) if f & bits["manual"]]
    assert len(hot) == 1 and len(dug) == 5, (hot, dug)
    legends = [[p.text for p in box.find_elements(By.CSS_SELECTOR, ".flag-legend")]
               for box in d.find_elements(By.CSS_SELECTOR, ".chart-box")]
    assert legends == [["Flagged values: Flagged by an operator, 5 values"],
                       ["Flagged values: Out of range or above saturation, 1 value"]], legends
    marks = d.execute_script("return window.shownCharts.map((g) => g.flagMarks)")
    assert [(m["kind"], m["time"]) for m in marks[0]] == [("manual", t) for t in dug], marks[0]
    assert [(m["kind"], m["time"]) for m in marks[1]] == [("range", hot[0])], marks[1]
    # The ring is on the canvas in its kind's colour (orange), as is its swatch.
    ring = d.execute_script("""
        const g = window.shownCharts[1], m = g.flagMarks[0], canvas = g.hidden_;
        const ratio = canvas.width / canvas.clientWidth;
        return [...canvas.getContext("2d").getImageData(
          Math.round((m.x + m.radius) * ratio), Math.round(m.y * ratio), 1, 1).data];""")
    assert ring[0] > 200 and ring[0] - ring[2] > 120 and ring[1] < 190, ring
    swatch = d.find_element(By.CSS_SELECTOR, ".flag-kind[data-kind=range] .flag-ring")
    assert swatch.value_of_css_property("border-top-color") == "rgba(239, 108, 0, 1)"
    # The daily means carry no flags: no rings, no legend.
    d.find_element(By.CSS_SELECTOR, "button[data-span=all]").click()
    PAGE.drawn()
    d.find_element(By.ID, "daily").click()
    PAGE.wait(lambda: "mean=day" in d.execute_script("return window.recordsRequests")[-1])
    PAGE.drawn()
    assert d.find_elements(By.CSS_SELECTOR, ".flag-legend") == []
    assert d.execute_script("return window.shownCharts.map((g) => g.flagMarks.length)") == [0, 0]
    d.find_element(By.ID, "daily").click()
    PAGE.wait(lambda: "points=" in d.execute_script("return window.recordsRequests")[-1])
    PAGE.drawn()
    assert PAGE.refused() == [], PAGE.refused()


def spans_over_a_month_offer_their_daily_means(server):
    """The daily view: offered over a month, drawn from ?mean=day, a point a
    day at its middle, without error marks; untaken, the records again."""
    d = PAGE.driver
    d.get(server.url + "logger/T12345FE")
    PAGE.drawn()
    d.find_element(By.CSS_SELECTOR, "button[data-span=week]").click()
    PAGE.drawn()
    daily = d.find_element(By.ID, "daily")
    assert not daily.is_enabled(), "offered for a week"
    d.find_element(By.CSS_SELECTOR, "button[data-span=all]").click()
    PAGE.drawn()
    assert daily.is_enabled(), "not offered for all records"
    asked = len(d.execute_script("return window.recordsRequests"))
    daily.click()
    PAGE.wait(lambda: len(d.execute_script("return window.recordsRequests")) > asked)
    PAGE.drawn()
    url = d.execute_script("return window.recordsRequests")[-1]
    assert urllib.parse.parse_qs(urllib.parse.urlparse(url).query) == {"mean": ["day"]}, url
    with urllib.request.urlopen(server.url + "api/logger/T12345FE/records?mean=day") as reply:
        means = json.load(reply)
    drawn = d.execute_script("""
        const g = window.shownCharts[0];
        return [...Array(g.numRows()).keys()].map((r) => [g.getValue(r, 0) / 1000, g.getValue(r, 1)]);""")
    assert drawn == [[t + 43200, v] for t, v in zip(means["time"], means["values"][0])], drawn
    assert d.find_elements(By.CSS_SELECTOR, ".error-note") == [], "error codes of means"
    assert "Daily means" in d.find_element(By.CSS_SELECTOR, ".means-note").text
    daily.click()
    PAGE.wait(lambda: "points=" in d.execute_script("return window.recordsRequests")[-1])
    PAGE.drawn()
    assert d.find_elements(By.CSS_SELECTOR, ".error-note") != [], "the records' codes"
    assert PAGE.refused() == [], PAGE.refused()


def narrow_screen_keeps_the_page_readable(server):
    d = PAGE.driver
    d.set_window_size(390, 844)
    try:
        d.get(server.url + "logger/T12345FE")
        canvases = PAGE.drawn()
        assert canvases and all(c.size["width"] <= 390 for c in canvases)
        page_width = d.execute_script("return document.documentElement.scrollWidth")
        assert page_width <= 400, page_width
    finally:
        d.set_window_size(1200, 900)


def csv_download_equals_export(server):
    d = PAGE.driver
    d.get(server.url + "logger/T12345FE")
    PAGE.drawn()
    d.find_element(By.CSS_SELECTOR, "button[data-span=all]").click()
    PAGE.drawn()
    if SHOTS:
        d.set_window_size(1200, 1300)
        PAGE.drawn()
        d.save_screenshot(os.path.join(SHOTS, "serve-logger.png"))
        d.set_window_size(1200, 900)
    d.find_element(By.ID, "download-csv").click()
    target = os.path.join(PAGE.downloads, "T12345FE.csv")
    PAGE.wait(lambda: os.path.exists(target) and not os.path.exists(target + ".crdownload"))
    with open(target, "rb") as f:
        assert f.read() == server.export_csv("T12345FE")


SHOTS = None

if __name__ == "__main__":
    args = sys.argv
    if "--shots" in args:
        at = args.index("--shots")
        SHOTS = os.path.abspath(args[at + 1])
        args = args[:at] + args[at + 2:]
    try:
        status = main([overview_shows_each_state_by_word_and_colour,
                       logger_page_draws_a_chart_per_quantity_and_zooms_by_asking_the_api,
                       legend_swatches_have_their_lines_colours_and_the_policy_refuses_nothing,
                       error_codes_are_counted_over_the_span_not_the_reply,
                       flagged_values_are_ringed_and_named_in_the_legend,
                       spans_over_a_month_offer_their_daily_means,
                       narrow_screen_keeps_the_page_readable,
                       csv_download_equals_export], args)
    finally:
        PAGE.close()
    sys.exit(status)
