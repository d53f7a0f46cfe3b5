// The page's style and script. The script never hands text to the HTML
// parser (no innerHTML, no document.write): everything the plug-in wrote is
// a text node, so neither markup nor a script in it can take effect.
#include "hostsim/cli/writers/html_report_page.h"

namespace hostsim::cli {

const std::string_view kReportStyle = R"page(
body { font: 14px/1.4 system-ui, sans-serif; margin: 0; color: #1b1f24; background: #fafbfc; }
main { max-width: 1200px; margin: 0 auto; padding: 16px 24px 48px; }
h1 { font-size: 22px; margin: 8px 0 12px; } h2 { font-size: 18px; margin: 28px 0 8px; border-bottom: 1px solid #d0d7de; }
h3 { font-size: 15px; margin: 16px 0 6px; }
table { border-collapse: collapse; margin: 4px 0 12px; } td, th { border: 1px solid #d0d7de; padding: 2px 6px; text-align: left; vertical-align: top; }
th { background: #f0f3f6; } code, pre, .mono { font-family: ui-monospace, monospace; font-size: 12.5px; }
pre { white-space: pre-wrap; word-break: break-word; background: #f6f8fa; padding: 6px 8px; margin: 4px 0; border: 1px solid #e1e4e8; }
.summary { display: grid; grid-template-columns: max-content 1fr; gap: 2px 16px; }
.summary dt { font-weight: 600; } .summary dd { margin: 0; }
.status { display: inline-block; padding: 2px 8px; border-radius: 4px; font-weight: 600; }
.status-ok { background: #dafbe1; } .status-findings { background: #ffebe9; } .status-other { background: #fff8c5; }
.timeline { display: flex; list-style: none; padding: 0; margin: 8px 0; flex-wrap: wrap; gap: 4px; }
.interval { border: 1px solid #8c959f; border-radius: 4px; padding: 4px 8px; background: #ddf4ff; min-width: 90px; }
.interval.point { background: #f6f8fa; border-style: dashed; } .interval.failed { background: #ffebe9; }
.interval .range { font-weight: 600; display: block; } .changes { margin: 2px 0 0 16px; padding: 0; }
.line-error { color: #a40e26; font-weight: 600; } .line-warning { color: #7d4e00; }
.grid td.cell { width: 64px; text-align: center; } .cell-clean { background: #dafbe1; } .cell-none { background: #eaeef2; color: #8c959f; }
.cell-found { background: #ff8182; } .cell-found a { color: #1b1f24; font-weight: 600; }
.finding { border: 1px solid #d0d7de; border-left: 4px solid #cf222e; background: #fff; padding: 6px 12px; margin: 10px 0; }
.finding:target { outline: 3px solid #0969da; } .replay { display: flex; gap: 8px; align-items: flex-start; }
.replay pre { flex: 1; margin: 0; } button { cursor: pointer; } tr.failed-call td { background: #fff8c5; font-weight: 600; }
.note { color: #57606a; } details > summary { cursor: pointer; }
)page";

const std::string_view kReportScript = R"page(
(function () {
  'use strict';
  var data = JSON.parse(document.getElementById('hostsim-data').textContent);
  var doc = data.document || {};
  var main = document.getElementById('report');

  // A byte that was no UTF-8 arrives as U+10FF00 + byte: it shows as \xNN.
  function shown(text) {
    return String(text).replace(/\uDBFF[\uDF00-\uDFFF]/g, function (pair) {
      return '\\x' + (pair.charCodeAt(1) - 0xDF00).toString(16).padStart(2, '0');
    });
  }
  function el(tag, className, text) {
    var node = document.createElement(tag);
    if (className) node.className = className;
    if (text !== undefined && text !== null) node.textContent = shown(text);
    return node;
  }
  function add(parent, child) { parent.appendChild(child); return child; }
  function section(title, id) {
    var node = add(main, el('section'));
    node.id = id;
    add(node, el('h2', '', title));
    return node;
  }
  function table(parent, heads, className) {
    var node = add(parent, el('table', className || ''));
    var row = add(add(node, el('thead')), el('tr'));
    heads.forEach(function (head) { add(row, el('th', '', head)); });
    return add(node, el('tbody'));
  }
  function cells(body, values) {
    var row = add(body, el('tr'));
    values.forEach(function (value) { add(row, el('td', '', value)); });
    return row;
  }
  function lineClass(line) {
    return /^Error: /.test(line) ? 'line-error' : /^Warning: /.test(line) ? 'line-warning' : '';
  }
  function list(parent, lines) {
    var node = add(parent, el('ul'));
    lines.forEach(function (line) { add(node, el('li', 'mono ' + lineClass(String(line)), line)); });
    return node;
  }
  function plural(count, one, many) { return count + ' ' + (count === 1 ? one : many); }

  // Every finding of the run, in the order drawn, with the id it is linked by.
  var findings = [];
  function collect(owner, items) {
    (items || []).forEach(function (finding, index) {
      findings.push({ id: owner + '-finding-' + (index + 1), owner: owner, finding: finding });
    });
  }
  collect('sweep', doc.sweep && doc.sweep.findings);
  collect('fuzz', doc.fuzz && doc.fuzz.findings);
  var known = ['plugin', 'schemaVersion', 'hostsimVersion', 'matrix', 'lint', 'sweep', 'fuzz'];
  var listing = Array.isArray(doc.classes);
  var others = Object.keys(doc).filter(function (key) {
    return known.indexOf(key) < 0 && !(listing && key !== 'findings');
  });
  others.forEach(function (key) {
    var value = doc[key];
    if (value && Array.isArray(value.findings)) collect(key, value.findings);
    else if (key === 'findings' && Array.isArray(value)) collect('run', value);
  });

  // The summary.
  var file = String(data.plugin).split(/[\\/]/).pop();
  document.title = 'hostsim: ' + shown(file);
  var modes = ['matrix', 'lint', 'sweep', 'fuzz'].filter(function (key) { return key in doc; })
      .concat(others.filter(function (key) { return key !== 'findings'; }));
  if (listing) modes.unshift(doc.calls ? 'calls' : 'listing');
  add(main, el('h1', '', 'hostsim ' + modes.join(', ') + ': ' + file));
  var summary = add(section('Summary', 'summary'), el('dl', 'summary'));
  function fact(name, value, className) {
    add(summary, el('dt', '', name));
    return add(summary, el('dd', className || '', value));
  }
  fact('plug-in', data.plugin);
  (data.properties || []).forEach(function (pair) { if (pair[0] !== 'plugin') fact(pair[0], pair[1], 'mono'); });
  var counts = [];
  if (listing) counts.push(plural(doc.classes.length, 'class', 'classes'));
  if (doc.matrix) counts.push(plural(doc.matrix.length, 'host version interval', 'host version intervals'));
  if (doc.lint) {
    var errors = doc.lint.findings.filter(function (line) { return /^Error: /.test(line.line); }).length;
    counts.push(plural(doc.lint.findings.length, 'check line', 'check lines') + ' (' + plural(errors, 'error', 'errors') + ')');
  }
  if (doc.sweep) counts.push(plural(doc.sweep.paths.length, 'path', 'paths') + ', ' + plural(doc.sweep.runs, 'run', 'runs'));
  if (doc.fuzz) counts.push(plural(doc.fuzz.members.length, 'member', 'members') + ' fuzzed');
  if (listing && doc.leaks) counts.push(plural(doc.leaks.length, 'leak line', 'leak lines'));
  counts.push(plural(findings.length, 'finding', 'findings'));
  fact('counts', counts.join('; ')).id = 'counts';
  var status = fact('exit status', '');
  add(status, el('span', 'status ' + (data.status === 0 ? 'status-ok' : data.status === 1 ? 'status-findings' : 'status-other'),
      String(data.status))).id = 'exit-status';
  add(status, document.createTextNode(' ' + data.statusMeaning));

  // The listing: classes, lines, leaks, calls and the trace.
  // As --trace writes an entry.
  function traceLine(entry) {
    var shownArguments = (entry.shown || []).join(', ');
    var text = entry.kind === 'look-up' ? 'look-up ' + shownArguments : entry.entry + '(' + shownArguments + ')';
    if (entry.result) text += ' -> ' + entry.result;
    if (entry.failed) text += '  [failed: ' + entry.failed + ']';
    return text;
  }
  function traceTable(parent, entries, failedAt) {
    var body = table(parent, ['K', 'thread', 'host call'], 'trace');
    entries.forEach(function (entry) {
      var row = cells(body, [entry.position, entry.thread, traceLine(entry)]);
      row.lastChild.className = 'mono';
      if (entry.position === failedAt) row.className = 'failed-call';
    });
  }
  if (listing) {
    var loaded = section('What the host sees', 'listing');
    if (doc.host) add(loaded, el('p', '', 'Host ' + (doc.host.versionText || doc.host.version) +
        (doc.host.runtime ? ', a built application' : ', the development environment') +
        '; interface level ' + doc.interfaceLevel));
    var classes = table(loaded, ['class', 'superclass', 'properties', 'methods', 'shared properties', 'shared methods', 'constants']);
    doc.classes.forEach(function (registered) {
      cells(classes, [registered.name, registered.superclass || '', (registered.properties || []).length,
        (registered.methods || []).length, (registered.sharedProperties || []).length,
        (registered.sharedMethods || []).length, (registered.constants || []).length]);
    });
    [['hostChecks', 'Host checks'], ['log', 'Diagnostic lines'], ['output', 'Standard output'], ['leaks', 'Leaks']]
      .forEach(function (pair) {
        var lines = doc[pair[0]] || [];
        if (!lines.length) return;
        add(loaded, el('h3', '', pair[1] + ' (' + lines.length + ')'));
        list(loaded, lines).id = 'lines-' + pair[0];
      });
    if (doc.calls) {
      add(loaded, el('h3', '', 'Calls'));
      list(loaded, doc.calls.map(function (call) { return call.line; }));
    }
    (doc.trace || []).forEach(function (phase) {
      add(loaded, el('h3', '', 'Host calls: ' + shown(phase.phase)));
      traceTable(loaded, phase.entries);
    });
  }

  // The matrix as a timeline: what changes at each threshold.
  function flags(value) { return 'flags 0x' + Number(value).toString(16).toUpperCase(); }
  function members(report) {
    var seen = {};
    (report.classes || []).forEach(function (registered) {
      seen[registered.name + ' (class)'] = flags(registered.flags);
      ['properties', 'methods', 'sharedProperties', 'sharedMethods', 'constants'].forEach(function (kind) {
        (registered[kind] || []).forEach(function (member) {
          var name = typeof member === 'string' ? member : member.declaration ||
              (member.name + (member.type ? ' as ' + member.type : ''));
          seen[registered.name + ' ' + kind + ': ' + name] = typeof member === 'string' ? '' : flags(member.flags);
        });
      });
    });
    return seen;
  }
  function changes(before, after) {
    var lines = [];
    if (before.interfaceLevel !== after.interfaceLevel) {
      lines.push('interface level ' + before.interfaceLevel + ' -> ' + after.interfaceLevel);
    }
    var was = members(before), is = members(after);
    Object.keys(is).forEach(function (key) {
      if (!(key in was)) lines.push('+ ' + key);
      else if (was[key] !== is[key]) lines.push(key + ': ' + was[key] + ' -> ' + is[key]);
    });
    Object.keys(was).forEach(function (key) { if (!(key in is)) lines.push('- ' + key); });
    return lines;
  }
  if (doc.matrix) {
    var matrix = section('Host versions', 'matrix');
    add(matrix, el('p', 'note', 'Each box is an interval of host versions that see the same; under it, what changes ' +
        'from the interval before. none and nan stand apart.'));
    var timeline = add(matrix, el('ol', 'timeline'));
    var previous = null;
    doc.matrix.forEach(function (row) {
      var box = add(timeline, el('li', 'interval' + ('below' in row ? '' : ' point') + (row.report ? '' : ' failed')));
      box.dataset.version = row.version;
      add(box, el('span', 'range', 'below' in row ? row.version + ' \u2013 ' + (row.below === null ? 'on' : 'below ' + row.below)
          : row.version));
      if (!row.report) {
        add(box, el('span', 'line-error', 'no report: ' + (row.failure || row.exitStatus || '')));
        return;
      }
      add(box, el('span', 'note', 'level ' + row.report.interfaceLevel + ', ' + plural(row.report.classes.length, 'class', 'classes')));
      if ('below' in row) {
        var changed = previous ? changes(previous, row.report) : ['the first interval'];
        var lines = add(box, el('ul', 'changes'));
        (changed.length ? changed : ['nothing the host sees']).forEach(function (line) { add(lines, el('li', 'mono', line)); });
        previous = row.report;
      }
    });
  }

  // The lint lines, by interval.
  if (doc.lint) {
    var lint = section('Check lines by interval', 'lint');
    var intervals = doc.lint.intervals;
    var versions = [];
    if (intervals) intervals.forEach(function (interval) { versions.push([interval.version, interval.below]); });
    doc.lint.findings.forEach(function (line) {
      line.versions.forEach(function (version) {
        if (!versions.some(function (pair) { return pair[0] === version; })) versions.push([version, undefined]);
      });
    });
    var byInterval = table(lint, ['host versions', 'lines'], 'lint-table');
    versions.forEach(function (pair) {
      var lines = doc.lint.findings.filter(function (line) { return line.versions.indexOf(pair[0]) >= 0; });
      var row = add(byInterval, el('tr'));
      add(row, el('td', 'mono', pair[1] === undefined ? pair[0] : pair[0] + ' \u2013 ' + (pair[1] === null ? 'on' : 'below ' + pair[1])));
      var cell = add(row, el('td'));
      if (lines.length) list(cell, lines.map(function (line) { return line.line; }));
      else add(cell, el('span', 'note', 'no lines'));
    });
    if (doc.lint.failures.length) {
      add(lint, el('h3', '', 'Versions that failed'));
      list(lint, doc.lint.failures);
    }
  }

  // Each swept path as a grid: its host calls against the ways.
  function grid(parent, path, ways) {
    var body = table(parent, ['K', 'host call'].concat(ways), 'grid');
    path.calls.forEach(function (call) {
      var row = add(body, el('tr'));
      add(row, el('td', '', call[0]));
      add(row, el('td', 'mono', call[1]));
      ways.forEach(function (way, column) {
        var outcome = call[2 + column];
        var cell = add(row, el('td', 'cell ' + (outcome === null ? 'cell-none' : outcome === 0 ? 'cell-clean' : 'cell-found')));
        if (outcome === null) { cell.title = 'not tried: this call cannot fail this way'; return; }
        if (outcome === 0) { cell.title = 'nothing found'; cell.textContent = '\u2713'; return; }
        var link = add(cell, el('a', '', doc.sweep.findings[outcome - 1].kind));
        link.href = '#sweep-finding-' + outcome;
        cell.title = 'finding ' + outcome;
      });
    });
  }
  if (doc.sweep) {
    var sweep = section('Sweep', 'sweep');
    add(sweep, el('p', 'note', 'Ways: ' + doc.sweep.ways.join(', ') + '. A cell is a run with that host call failed in that ' +
        'way: green found nothing, red links to its finding, grey cannot fail so.'));
    doc.sweep.paths.forEach(function (path) {
      var box = add(sweep, el('details', 'path'));
      box.open = path.runsWithFindings > 0;
      add(box, el('summary', 'mono', path.path + ': ' + plural(path.hostCalls, 'host call', 'host calls') + ', ' +
          plural(path.runs, 'run', 'runs') + ', ' + path.runsWithFindings + ' with findings'));
      if (!path.calls) return;
      if (!path.calls.length) {
        add(box, el('p', 'note', 'No host calls to fail: the plain run alone.'));
        return;
      }
      var drawn = false;
      function draw() { if (!drawn && box.open) { drawn = true; grid(box, path, doc.sweep.ways); } }
      box.addEventListener('toggle', draw);
      draw();
    });
  }

  // The fuzzed members.
  if (doc.fuzz) {
    var fuzz = section('Fuzzed members', 'fuzz');
    add(fuzz, el('p', 'note', plural(doc.fuzz.callsPerMember, 'call', 'calls') + ' per member, seed ' + doc.fuzz.seed));
    var fuzzNumber = {};
    (doc.fuzz.findings || []).forEach(function (finding, index) {
      (fuzzNumber[finding.member] = fuzzNumber[finding.member] || []).push(index + 1);
    });
    var membersTable = table(fuzz, ['member', 'calls made', 'refused', 'findings', 'argument classes reached']);
    doc.fuzz.members.forEach(function (member) {
      var row = cells(membersTable, [member.member, member.callsMade + ' of ' + member.calls, member.refused || 0]);
      row.firstChild.className = 'mono';
      var cell = add(row, el('td'));
      (fuzzNumber[member.member] || []).forEach(function (number) {
        var link = add(cell, el('a', '', '#' + number + ' ' + doc.fuzz.findings[number - 1].kind));
        link.href = '#fuzz-finding-' + number;
        add(cell, document.createTextNode(' '));
      });
      add(row, el('td', 'mono', member.coverage === undefined ? '' : JSON.stringify(member.coverage)));
    });
    if ((doc.fuzz.failures || []).length) {
      add(fuzz, el('h3', '', 'Members not fuzzed'));
      list(fuzz, doc.fuzz.failures.map(function (failure) { return typeof failure === 'string' ? failure : JSON.stringify(failure); }));
    }
  }

  // Any other mode's part, as a tree of its values.
  others.filter(function (key) { return key !== 'findings' || !Array.isArray(doc[key]); }).forEach(function (key) {
    var part = section(key, 'part-' + key);
    var copy = {};
    Object.keys(doc[key] || {}).forEach(function (name) { if (name !== 'findings') copy[name] = doc[key][name]; });
    add(part, el('pre', '', JSON.stringify(Array.isArray(doc[key]) ? doc[key] : copy, null, 2)));
  });

  // Every finding: its line, detail, replay and the host calls around it.
  function copyText(text, button) {
    function done() { button.textContent = 'copied'; setTimeout(function () { button.textContent = 'copy'; }, 1500); }
    function byHand() {
      var area = el('textarea');
      area.value = text;
      document.body.appendChild(area);
      area.select();
      try { document.execCommand('copy'); done(); } catch (e) { button.textContent = 'select and copy'; }
      area.remove();
    }
    if (navigator.clipboard && navigator.clipboard.writeText) navigator.clipboard.writeText(text).then(done, byHand);
    else byHand();
  }
  var all = section('Findings (' + findings.length + ')', 'findings');
  if (!findings.length) add(all, el('p', 'note', 'None.'));
  findings.forEach(function (item) {
    var finding = item.finding;
    var box = add(all, el('article', 'finding'));
    box.id = item.id;
    var where = finding.position === null || finding.position === undefined ? '' :
        ' at ' + finding.position + ':' + finding.way + (finding.failedCall ? ' (' + finding.failedCall + ')' : '');
    add(box, el('h3', '', (finding.kind || 'finding') + ' in ' + (finding.path || finding.member || item.owner) + where));
    add(box, el('pre', 'detail', finding.detail || finding.line || JSON.stringify(finding)));
    if (finding.alike) add(box, el('p', 'note', 'and ' + plural(finding.alike, 'further run', 'further runs') +
        ' at the same host call, in other ways'));
    if (finding.member) {
      add(box, el('p', 'note', (finding.confirmed === false ? 'not confirmed alone; ' : '') +
          plural(finding.count || 1, 'call', 'calls') + ' of ' + finding.member + ' showed it'));
    }
    if (finding.replay) {
      var replay = add(box, el('div', 'replay'));
      add(replay, el('pre', 'command', finding.replay));
      var button = add(replay, el('button', '', 'copy'));
      button.type = 'button';
      button.addEventListener('click', function () { copyText(finding.replay, button); });
    }
    if (finding.trace && finding.trace.entries && finding.trace.entries.length) {
      var around = add(box, el('details'));
      around.open = true;
      add(around, el('summary', '', 'host calls around K = ' + finding.position + ' (' + finding.trace.from + ')'));
      traceTable(around, finding.trace.entries, finding.position);
    }
  });
  document.documentElement.dataset.rendered = String(findings.length);
})();
)page";

}  // namespace hostsim::cli
