// The charts of a logger's page: one per quantity, a line per channel, drawn
// with Dygraphs from /api/logger/L/records. Dragging across a chart asks the
// API for the narrower span, so a zoom shows the records the wide view had
// thinned. A gap of more than three intervals leaves the line open; times
// where the logger wrote an error code are marked in red, values the quality
// checks or an operator flagged by a ring of their kind's colour, named in
// the chart's flag legend. Each line is named
// as the reply names it: its depth and sensor in the span shown. A span over
// a month may be shown as its daily means instead (mean=day), each drawn at
// its day's middle.
(function () {
  "use strict";

  const facts = JSON.parse(document.getElementById("logger-facts").textContent);
  const POINTS = 2000;
  const SPANS = { day: 86400, week: 7 * 86400, month: 30 * 86400, year: 365 * 86400 };
  const MONTH = 31 * 86400;  // the daily view is offered for longer spans
  const QUANTITIES = {
    M: "Moisture", E: "Permittivity", T: "Temperature", S: "Conductivity",
    AUX_T: "Auxiliary temperature", AUX_P: "Auxiliary pressure",
  };
  // The kinds of quality flag the charts mark, in the operator's words,
  // each with its colour and the flags it stands for (their bits as the
  // page's facts give them).
  const FLAG_KINDS = [
    { kind: "range", words: "Out of range or above saturation", colour: "#ef6c00",
      flags: ["range_low", "range_high", "saturated"] },
    { kind: "jump", words: "Spike or sudden jump", colour: "#8e24aa",
      flags: ["spike", "break_down", "break_up"] },
    { kind: "flat", words: "Stuck low or on a plateau", colour: "#00897b",
      flags: ["constant_low", "plateau"] },
    { kind: "frozen", words: "Soil frozen", colour: "#1e88e5", flags: ["frozen"] },
    { kind: "clock", words: "Clock set back", colour: "#6d4c41", flags: ["time_not_increasing"] },
    { kind: "manual", words: "Flagged by an operator", colour: "#37474f", flags: ["manual"] },
  ].map((k) => Object.assign(k, { mask: k.flags.reduce((m, f) => m | facts.flags[f], 0) }));
  const charts = document.getElementById("charts");
  const message = document.getElementById("message");
  const daily = document.getElementById("daily");
  // Every records request this page made, for whoever checks the page.
  window.recordsRequests = [];
  let shown = [];  // the charts drawn, to zoom them together
  let asked = 0;   // the newest request: an older answer is dropped
  let span = { from: null, to: null };  // the span shown

  function utcText(seconds) {
    return new Date(seconds * 1000).toISOString().replace(/\.\d{3}Z$/, "Z");
  }

  // "M1" -> "M", "AUX_T2" -> "AUX_T", "6C1" -> "6C".
  function quantityOf(head) {
    return head.replace(/\d+$/, "");
  }

  // The smallest step between records: the logger's interval at most.
  function intervalOf(times) {
    let step = Infinity;
    for (let i = 1; i < times.length; ++i) {
      const d = times[i] - times[i - 1];
      if (d > 0 && d < step) step = d;
    }
    return step;
  }

  function spanLine(from, to) {
    document.getElementById("span").textContent =
      from === null ? "All records" : utcText(from) + " to " + utcText(to) + " (UTC)";
    const query = (format) => {
      const q = new URLSearchParams({ format: format });
      if (from !== null) { q.set("from", utcText(from)); q.set("to", utcText(to)); }
      return facts.export + "?" + q.toString();
    };
    document.getElementById("download-csv").href = query("csv");
    document.getElementById("download-netcdf").href = query("netcdf");
  }

  // Rows for one chart: [Date, value of each channel], with an empty row
  // wherever the records leave a gap over three intervals, the error codes
  // and each flagged value's kinds of flag.
  // Daily means have neither: their days' are left out of them.
  function rowsOf(data, columns, gap) {
    const rows = [];
    const errors = [];
    const flagged = [];
    const middle = data.mean === "day" ? 43200 : 0;
    for (let i = 0; i < data.time.length; ++i) {
      const t = data.time[i] + middle;
      if (i > 0 && data.time[i] - data.time[i - 1] > gap)
        rows.push([new Date((data.time[i - 1] + middle + 1) * 1000)].concat(columns.map(() => null)));
      rows.push([new Date(t * 1000)].concat(columns.map((c) => data.values[c][i])));
      if (data.errors && columns.some((c) => data.errors[c][i] !== null)) {
        errors.push({
          time: t * 1000,
          codes: columns.filter((c) => data.errors[c][i] !== null)
            .map((c) => data.heads[c] + "=" + data.errors[c][i]).join(" "),
        });
      }
      for (const c of data.flags ? columns : []) {
        const kinds = FLAG_KINDS.filter((k) => (data.flags[c][i] & k.mask) !== 0);
        if (kinds.length > 0)
          flagged.push({ time: t * 1000, value: data.values[c][i], kinds: kinds });
      }
    }
    return { rows: rows, errors: errors, flagged: flagged };
  }

  // "Flagged: (ring) Out of range or above saturation, 1 value; ...": the
  // kinds of flag of the values shown, each by its colour and words.
  function flagLegend(flagged) {
    const legend = document.createElement("p");
    legend.className = "flag-legend";
    legend.append("Flagged values:");
    for (const kind of FLAG_KINDS) {
      const n = flagged.filter((f) => f.kinds.includes(kind)).length;
      if (n === 0) continue;
      const item = document.createElement("span");
      item.className = "flag-kind";
      item.dataset.kind = kind.kind;
      const ring = document.createElement("span");
      ring.className = "flag-ring";
      ring.style.borderColor = kind.colour;
      item.append(ring, " " + kind.words + ", " + n + (n === 1 ? " value" : " values"));
      legend.append(" ", item);
    }
    return legend;
  }

  // The legend as elements, its swatches coloured through their style
  // objects: the page's policy refuses the inline styles of Dygraphs' own.
  function legendOf(data) {
    const legend = document.createDocumentFragment();
    if (data.x !== undefined) legend.append(data.xHTML + ":");
    for (const series of data.series) {
      if (!series.isVisible) continue;
      const item = document.createElement("span");
      item.className = "legend-item" + (series.isHighlighted ? " highlight" : "");
      const swatch = document.createElement("span");
      swatch.className = "dygraph-legend-line";
      swatch.style.borderBottomColor = series.color;
      const label = document.createElement("b");
      label.textContent = series.label;
      item.append(swatch, " ", label);
      if (data.x !== undefined && series.yHTML !== undefined) item.append(": " + series.yHTML);
      legend.append(" ", item);
    }
    return legend;
  }

  // "M2 in 540 records, M3 in 1 record": the error codes of the span's
  // every record, as the archive counts them, not only of those shown.
  function errorCounts(data, columns) {
    return columns.filter((c) => data.channel_error_records[c] > 0)
      .map((c) => {
        const n = data.channel_error_records[c];
        return data.heads[c] + " in " + n + (n === 1 ? " record" : " records");
      }).join(", ");
  }

  // Error codes as red ticks on the time axis; a flagged value as a ring of
  // each of its kinds' colours around it, one inside the other (a value
  // without one, an error code's, on the axis above its tick). The rings
  // drawn are kept in `drawn`, for whoever checks the page.
  function markErrorsAndFlags(errors, flagged, drawn) {
    return function (canvas, area, graph) {
      canvas.save();
      canvas.fillStyle = "rgba(198, 40, 40, 0.85)";
      for (const e of errors) {
        const x = graph.toDomXCoord(e.time);
        if (x < area.x || x > area.x + area.w) continue;
        canvas.fillRect(x - 1, area.y + area.h - 10, 3, 10);
      }
      drawn.length = 0;
      canvas.lineWidth = 2;
      for (const f of flagged) {
        const x = graph.toDomXCoord(f.time);
        const y = f.value === null ? area.y + area.h - 16 : graph.toDomYCoord(f.value);
        if (x < area.x || x > area.x + area.w || y < area.y || y > area.y + area.h) continue;
        f.kinds.forEach((kind, k) => {
          const radius = 5 + 3 * k;
          canvas.strokeStyle = kind.colour;
          canvas.beginPath();
          canvas.arc(x, y, radius, 0, 2 * Math.PI);
          canvas.stroke();
          drawn.push({ kind: kind.kind, time: f.time / 1000, x: x, y: y, radius: radius });
        });
      }
      canvas.restore();
    };
  }

  function draw(data, from, to) {
    charts.textContent = "";
    shown = [];
    if (data.time.length === 0) {
      message.textContent = "No record in this span.";
      return;
    }
    message.textContent = "";
    const width = (to !== null ? to - from : data.time[data.time.length - 1] - data.time[0]) / POINTS;
    const gap = 3 * Math.max(intervalOf(data.time), width);
    const groups = new Map();
    data.heads.forEach((head, c) => {
      const q = quantityOf(head);
      if (!groups.has(q)) groups.set(q, []);
      groups.get(q).push(c);
    });
    for (const [quantity, columns] of groups) {
      const box = document.createElement("section");
      box.className = "chart-box";
      const unit = data.units[columns[0]];
      const title = document.createElement("h2");
      title.textContent = (QUANTITIES[quantity] || quantity) + (unit ? " [" + unit + "]" : "");
      const chart = document.createElement("div");
      chart.className = "chart";
      chart.dataset.quantity = quantity;
      const legend = document.createElement("div");
      legend.className = "legend";
      box.append(title, chart, legend);
      const { rows, errors, flagged } = rowsOf(data, columns, gap);
      const counted = data.mean ? "" : errorCounts(data, columns);
      if (data.mean === "day") {
        const note = document.createElement("p");
        note.className = "means-note";
        note.textContent = "Daily means (UTC days) of the values without an error code or " +
          "quality flag, drawn at each day's middle";
        box.append(note);
      }
      if (counted !== "") {
        const note = document.createElement("p");
        note.className = "error-note";
        note.textContent = "Error codes: " + counted + ", marked in red" +
          (errors.length > 0 ? " (first: " + errors[0].codes + ")" : "");
        box.append(note);
      }
      if (flagged.length > 0) box.append(flagLegend(flagged));
      charts.append(box);
      const marks = [];
      const graph = new Dygraph(chart, rows, {
        labels: ["time"].concat(columns.map((c) => data.names[c])),
        labelsUTC: true,
        labelsDiv: legend,
        legend: "always",
        legendFormatter: legendOf,
        connectSeparatedPoints: false,
        ylabel: unit || "",
        underlayCallback: markErrorsAndFlags(errors, flagged, marks),
        zoomCallback: function (minX, maxX, yRanges) {
          // A drag narrows the time; a double-click (every range reset) goes back.
          if (this.isZoomed("x")) load(Math.floor(minX / 1000), Math.ceil(maxX / 1000));
        },
        dateWindow: from !== null ? [from * 1000, to * 1000] : null,
      });
      graph.flagMarks = marks;
      shown.push(graph);
    }
    // When the charts were drawn, in ms since the navigation began, and
    // the charts, for whoever checks the page.
    window.drawnAt = performance.now();
    window.shownCharts = shown;
  }

  function load(from, to) {
    span = { from: from, to: to };
    const long = from === null || to - from > MONTH;
    daily.disabled = !long;
    const query = long && daily.checked ? new URLSearchParams({ mean: "day" })
                                         : new URLSearchParams({ points: String(POINTS) });
    if (from !== null) { query.set("from", utcText(from)); query.set("to", utcText(to)); }
    const url = facts.records + "?" + query.toString();
    window.recordsRequests.push(url);
    const mine = ++asked;
    spanLine(from, to);
    document.body.dataset.loading = "yes";
    fetch(url)
      .then((reply) => reply.ok ? reply.json() : reply.text().then((t) => { throw new Error(t); }))
      .then((data) => { if (mine === asked) draw(data, from, to); })
      .catch((error) => { if (mine === asked) message.textContent = "The records cannot be shown: " + error.message; })
      .finally(() => { if (mine === asked) document.body.dataset.loading = "no"; });
  }

  function choose(span) {
    // The span is in the address too (#year), to link or reload it.
    history.replaceState(null, "", "#" + span);
    for (const button of document.querySelectorAll("nav.spans button"))
      button.classList.toggle("chosen", button.dataset.span === span);
    if (span === "all" || facts.last_record === null) { load(null, null); return; }
    load(facts.last_record - SPANS[span], facts.last_record);
  }

  for (const button of document.querySelectorAll("nav.spans button"))
    button.addEventListener("click", () => choose(button.dataset.span));
  daily.addEventListener("change", () => load(span.from, span.to));
  // The double-click of a zoomed chart gives back the chosen span.
  charts.addEventListener("dblclick", () => {
    const chosen = document.querySelector("nav.spans button.chosen");
    choose(chosen ? chosen.dataset.span : "week");
  });
  const asked_span = location.hash.slice(1);
  choose(asked_span === "all" || asked_span in SPANS ? asked_span : "week");
})();
