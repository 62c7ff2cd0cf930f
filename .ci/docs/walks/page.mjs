// SPDX-License-Identifier: MIT
// Prints doc/steps.html: one self-contained page that steps through each walk
// a line at a time, drawn from the walks' traces (.ci/docs/trace-walks.sh),
// which it embeds. Its style and script are inline; it loads nothing. The
// walks come in the harness's order (plant-wrong-walks.sh --list), after the
// program's own, and the traces must be exactly those walks.
// Marks that the browser test reads (test-page.mjs): the stepper's
// data-walk, data-step and data-steps; each code line's data-line, the lit
// one with aria-current="step"; in data-list, each cell's data-place, and an
// element's data-value and data-origin; each iterator's data-iterator-name,
// data-place and data-verdict, its marker data-marker; each event's
// data-look or data-move-from and data-move-to; at a stop data-stop-message
// and data-plain.
// Usage: node .ci/docs/walks/page.mjs TRACES_DIR
import { execFileSync } from 'node:child_process';
import { readdirSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { readTrace } from './trace.mjs';

const fail = (message) => {
    process.stderr.write(`page.mjs: ${message}\n`);
    process.exit(1);
};
if (process.argv.length !== 3) {
    process.stderr.write('usage: node .ci/docs/walks/page.mjs TRACES_DIR\n');
    process.exit(2);
}
const tracesDir = process.argv[2];
const sources = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../..');

const listed = execFileSync('bash', [path.join(sources, '.ci/wrong-walks/plant-wrong-walks.sh'), '--list'],
    { encoding: 'utf8' }).split('\n').filter((line) => line !== '').map((line) => line.split('\t')[0]);
const order = ['remove-zeros', ...listed];
const found = readdirSync(tracesDir).filter((file) => file.endsWith('.json')).map((file) => file.slice(0, -5));
const missing = order.filter((slug) => !found.includes(slug));
const extra = found.filter((slug) => !order.includes(slug));
if (missing.length > 0 || extra.length > 0) {
    fail(`${tracesDir} does not hold one trace for each walk: missing [${missing.join(', ')}], ` +
        `not a walk [${extra.join(', ')}]`);
}

const kinds = {
    walk: 'The program’s own walk',
    misuses: 'Walks that break, misusing an iterator',
    sound: 'Walks that break, misusing none',
    right: 'Right answers that are not this walk',
};
// What the page draws of each trace: the looks with the value looked at,
// not the whole list at each.
const walks = order.map((slug) => {
    const file = path.join(tracesDir, `${slug}.json`);
    let trace;
    try {
        trace = readTrace(file);
    } catch (error) {
        fail(error.message);
    }
    if (trace.slug !== slug) fail(`${file}: the trace of ${trace.slug}, not of ${slug}`);
    const steps = trace.steps.map((step) => {
        const events = step.events.map((event) => ('look' in event
            ? { look: event.look, value: event.list[event.look][1] }
            : { move: event.move }));
        return { line: step.line, ...(step.returned ? { returned: step.returned } : {}), events, list: step.list,
            iterators: step.iterators };
    });
    return { slug, name: trace.name, kind: trace.kind, code: trace.code, right: trace.right, steps, stop: trace.stop };
});

const escape = (text) => text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;')
    .replace(/"/g, '&quot;');
const options = Object.keys(kinds).map((kind) => {
    const ofKind = walks.filter((walk) => walk.kind === kind);
    if (ofKind.length === 0) return '';
    return `<optgroup label="${escape(kinds[kind])}">\n` + ofKind.map((walk) =>
        `<option value="${escape(walk.slug)}">${escape(walk.name)}</option>\n`).join('') + '</optgroup>\n';
}).join('');
// Inside <script>, a "<" could end the block: JSON may say it as \u003c.
const data = JSON.stringify(walks).replace(/</g, '\\u003c').replace(/\u2028/g, '\\u2028').replace(/\u2029/g, '\\u2029');

// The page's own script, run in the browser on the embedded walks.
function stepper() {
    const walks = JSON.parse(document.getElementById('walks').textContent);
    const bySlug = new Map(walks.map((walk) => [walk.slug, walk]));
    const element = (id) => document.getElementById(id);
    const stepperBox = element('stepper');
    const select = element('walk');
    const previous = element('previous');
    const next = element('next');
    const kinds = {
        walk: 'The program’s own walk: the one to compare the others with.',
        misuses: 'A wrong walk: it misuses an iterator, and the library’s checking stops it.',
        sound: 'A wrong walk: it misuses no iterator, but leaves a wrong list.',
        right: 'A right answer that is not this walk: it leaves the right list, with looks or moves other than the '
            + 'walk’s.',
    };
    const names = [
        [/^__(begin|end)$/, '__begin and __end are the iterators a range-for holds, which its code does not show.'],
        [/\.base\(\)$/, 'position.base() is the iterator one place after position, toward the end.'],
        [/^std::remove's result$/,
            'std::remove’s result is the iterator it hands back: the place after the last element it keeps.'],
    ];
    const marks = { valid: '▲', 'past-the-end': '△', invalidated: '✕' };
    let walk = walks[0];
    let index = 0;

    const make = (tag, attributes, ...children) => {
        const made = document.createElement(tag);
        for (const [name, value] of Object.entries(attributes || {})) made.setAttribute(name, String(value));
        made.append(...children);
        return made;
    };
    const values = (list) => list.map((pair) => pair[1]).join(', ');
    const many = (count, one, more) => (count === 1 ? one : more);
    const at = (place) => (place === -1 ? 'place -1, before the first element' : `place ${place}`);
    const said = (iterator) => (iterator.verdict === 'invalidated'
        ? `${iterator.name}: invalidated (it held ${at(iterator.place)})`
        : `${iterator.name}: ${at(iterator.place)}, ${iterator.verdict}`);
    // Runs of looks and of moves, in the order they came.
    const happened = (events) => {
        const runs = [];
        for (const event of events) {
            const kind = 'look' in event ? 'look' : 'move';
            if (runs.length === 0 || runs[runs.length - 1].kind !== kind) runs.push({ kind, events: [] });
            runs[runs.length - 1].events.push(event);
        }
        const words = runs.map((run) => (run.kind === 'look'
            ? `looked at ${many(run.events.length, 'place', 'places')} ` +
                run.events.map((event) => `${event.look} (${event.value})`).join(', ')
            : `moved ${many(run.events.length, 'the element at place', 'the elements at places')} ` +
                run.events.map((event) => `${event.move[0]} to ${event.move[1]}`).join(', ')));
        return words.length === 0 ? '' : `It ${words.join('; then ')}.`;
    };

    function show() {
        const step = walk.steps[index];
        const last = index === walk.steps.length - 1;
        const stop = last ? walk.stop : null;
        stepperBox.dataset.walk = walk.slug;
        stepperBox.dataset.step = String(index + 1);
        stepperBox.dataset.steps = String(walk.steps.length);
        element('count').textContent = `Step ${index + 1} of ${walk.steps.length}`;
        previous.setAttribute('aria-disabled', String(index === 0));
        next.setAttribute('aria-disabled', String(last));

        for (const line of element('code').children) {
            if (Number(line.dataset.line) === step.line) line.setAttribute('aria-current', 'step');
            else line.removeAttribute('aria-current');
        }

        // One column for each place from the first an iterator holds (-1 at
        // rend()) to end() or past it, where an invalidated iterator may be.
        const places = step.iterators.map((iterator) => iterator.place);
        const low = Math.min(0, ...places);
        const high = Math.max(step.list.length, ...places);
        const columns = high - low + 1;
        // The list drawn is the one after the line: the places looked at are
        // marked only where no element moved in it.
        const movedTo = new Set(step.events.filter((event) => 'move' in event).map((event) => event.move[1]));
        const looked = new Set(movedTo.size > 0 ? []
            : step.events.filter((event) => 'look' in event).map((event) => event.look));
        const grid = element('list');
        grid.style.setProperty('--columns', String(columns));
        grid.replaceChildren();
        for (let place = low; place <= high; place++) {
            grid.append(make('span', { class: 'place', 'aria-hidden': 'true' }, String(place)));
        }
        for (let place = low; place <= high; place++) {
            const pair = step.list[place];
            const cell = place >= 0 && pair
                ? make('span', { class: 'cell', 'data-place': place, 'data-origin': pair[0], 'data-value': pair[1] },
                    String(pair[1]))
                : make('span', { class: 'cell none', 'data-place': place });
            if (looked.has(place)) cell.classList.add('looked');
            if (movedTo.has(place)) cell.classList.add('moved');
            grid.append(cell);
        }
        const iterators = element('iterators');
        iterators.replaceChildren();
        for (const iterator of step.iterators) {
            const row = make('div', { class: `iterator ${iterator.verdict}`, 'data-iterator-name': iterator.name,
                'data-place': iterator.place, 'data-verdict': iterator.verdict });
            const track = make('div', { class: 'track', 'aria-hidden': 'true' });
            track.style.setProperty('--columns', String(columns));
            const marker = make('span', { class: 'marker', 'data-marker': '' }, marks[iterator.verdict]);
            marker.style.gridColumn = String(iterator.place - low + 1);
            track.append(marker);
            row.append(track, make('span', { class: 'label' }, `${marks[iterator.verdict]} `,
                make('code', {}, iterator.name),
                `: ${iterator.verdict}`));
            iterators.append(row);
        }
        if (step.iterators.length === 0) iterators.append(make('p', {}, 'The walk holds no iterator here.'));

        const events = element('events');
        events.replaceChildren(...step.events.map((event) => ('look' in event
            ? make('span', { 'data-look': event.look }, '')
            : make('span', { 'data-move-from': event.move[0], 'data-move-to': event.move[1] }, ''))));

        const code = walk.code[step.line - 1].trim();
        let ran = `Line ${step.line} ran: `;
        if (stop) ran = `The library stops the walk in line ${step.line}: `;
        else if (step.returned) {
            ran = `In line ${step.line}, ${step.returned} has handed back its result; the rest of the line runs next: `;
        }
        const words = element('words');
        words.replaceChildren(
            make('p', {}, make('span', { class: 'hidden' }, `Step ${index + 1} of ${walk.steps.length}. `), ran,
                make('code', {}, code)),
            make('p', {}, happened(step.events)),
            make('p', { class: 'hidden' }, `The list: ${values(step.list)}. ` +
                (step.iterators.length === 0 ? 'No iterator.' : `${step.iterators.map(said).join('. ')}.`)));
        if (stop) {
            words.append(make('div', { class: 'outcome stop' },
                make('p', {}, make('strong', {}, 'The library’s message: '),
                    make('code', { 'data-stop-message': '' }, stop.message)),
                make('p', {}, make('strong', {}, 'The plain program: '),
                    make('span', { 'data-plain': '' }, stop.plain))));
        } else if (last) {
            const right = values(step.list) === walk.right.join(', ');
            words.append(make('div', { class: 'outcome end' }, make('p', {},
                `The walk ends. It leaves ${values(step.list)}: ` +
                (right ? 'the right list.' : `a wrong list; the right one is ${walk.right.join(', ')}.`))));
        }
    }

    function open(slug) {
        walk = bySlug.get(slug) || walks[0];
        index = 0;
        select.value = walk.slug;
        element('name').textContent = walk.name;
        element('kind').textContent = kinds[walk.kind];
        const held = new Set(walk.steps.flatMap((step) => step.iterators.map((iterator) => iterator.name)));
        element('notes').replaceChildren(...names.filter(([pattern]) => [...held].some((name) => pattern.test(name)))
            .map(([, note]) => make('p', {}, note)));
        element('code').replaceChildren(...walk.code.map((line, at) => make('li', { 'data-line': at + 1 }, line)));
        show();
    }
    const move = (by) => {
        const to = index + by;
        if (to < 0 || to >= walk.steps.length) return;
        index = to;
        show();
    };

    previous.addEventListener('click', () => move(-1));
    next.addEventListener('click', () => move(1));
    stepperBox.addEventListener('keydown', (event) => {
        if (event.altKey || event.ctrlKey || event.metaKey || event.shiftKey) return;
        if (event.key === 'ArrowRight') move(1);
        else if (event.key === 'ArrowLeft') move(-1);
        else return;
        event.preventDefault();
    });
    select.addEventListener('change', () => {
        window.location.hash = select.value;
    });
    window.addEventListener('hashchange', () => open(decodeURIComponent(window.location.hash.slice(1))));
    open(decodeURIComponent(window.location.hash.slice(1)));
    stepperBox.focus();
}

const style = `
:root { color-scheme: light; font-family: system-ui, sans-serif; line-height: 1.45; }
body { margin: 0; color: #1b1b1b; background: #fff; }
main { max-width: 42rem; margin: 0 auto; padding: 0.75rem; }
h1 { font-size: 1.4rem; margin: 0.5rem 0; }
h2 { font-size: 1.15rem; margin: 0.25rem 0; }
p { margin: 0.4rem 0; }
code, .code, .cell { font-family: ui-monospace, "DejaVu Sans Mono", monospace; }
code { overflow-wrap: anywhere; }
select { max-width: 100%; font: inherit; }
#stepper { margin-top: 0.75rem; padding: 0.5rem; border: 2px solid #888; border-radius: 0.4rem; }
#stepper:focus-visible, button:focus-visible, select:focus-visible { outline: 3px solid #1a56c4; outline-offset: 2px; }
.buttons { display: flex; align-items: center; gap: 0.5rem; flex-wrap: wrap; }
button { font: inherit; padding: 0.3rem 0.9rem; border: 2px solid #444; border-radius: 0.3rem; background: #f2f2f2; }
button[aria-disabled="true"] { color: #777; border-style: dotted; }
.code { margin: 0.5rem 0; padding: 0.4rem 0.4rem 0.4rem 2.6rem; background: #f6f6f6; font-size: 0.85rem; }
.code li { white-space: pre-wrap; overflow-wrap: anywhere; padding-left: 0.3rem; }
.code li[aria-current] { background: #ffe9a8; font-weight: bold; outline: 2px solid #8a6d00; }
.code li[aria-current]::marker { content: "▶ " counter(list-item) ". "; }
.grid, .track { display: grid; grid-template-columns: repeat(var(--columns), minmax(0, 1fr));
    max-width: calc(var(--columns) * 2.6rem); }
.place { text-align: center; font-size: 0.7rem; color: #555; }
.cell { text-align: center; padding: 0.2rem 0; margin: 1px; border: 2px solid #444; background: #fff;
    font-size: 0.85rem; }
.cell.none { border-style: dashed; border-color: #999; background: #fafafa; }
.cell.looked { outline: 3px solid #ef6c00; outline-offset: -5px; background: #fff8e1; font-weight: bold; }
.cell.moved { text-decoration: underline wavy; }
.iterator { margin: 0.15rem 0; }
.marker { text-align: center; font-size: 1rem; line-height: 1; }
.valid .marker { color: #116b2b; }
.past-the-end .marker { color: #1a56c4; }
.invalidated .marker { color: #b00020; }
.label { font-size: 0.85rem; }
.invalidated .label { font-style: italic; }
.outcome { margin: 0.5rem 0; padding: 0.3rem 0.5rem; border-left: 0.4rem solid #444; background: #f6f6f6; }
.outcome.stop { border-left-color: #b00020; }
.key { padding-left: 1.2rem; font-size: 0.9rem; }
.hidden { position: absolute; width: 1px; height: 1px; overflow: hidden; clip: rect(0 0 0 0); white-space: nowrap; }
`;

process.stdout.write(`<!DOCTYPE html>
<!-- SPDX-License-Identifier: MIT -->
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<meta http-equiv="Content-Security-Policy"
    content="default-src 'none'; script-src 'unsafe-inline'; style-src 'unsafe-inline'">
<title>Each walk, a line at a time</title>
<style>${style}</style>
</head>
<body>
<main>
<h1>Each walk, a line at a time</h1>
<p>Each walk runs on the built-in list under the library’s checking, as in the Debug build. Each line that runs is a
step: it shows the line lit, the list after it, and each iterator the walk holds, at its place, with the library’s
verdict on it. Pick a walk, then step with Next and Previous, or the → and ← keys.</p>
<noscript><p>This page needs JavaScript to step through the walks.</p></noscript>
<p><label for="walk">Walk:</label>
<select id="walk">
${options}</select></p>
<section id="stepper" tabindex="0" aria-labelledby="name">
<h2 id="name"></h2>
<p id="kind"></p>
<div id="notes"></div>
<div class="buttons"><button type="button" id="previous">Previous</button>
<button type="button" id="next">Next</button> <span id="count"></span></div>
<ol id="code" class="code" aria-label="The walk’s code"></ol>
<div id="list" class="grid" data-list aria-hidden="true"></div>
<div id="iterators" aria-hidden="true"></div>
<div id="events" hidden></div>
<div id="words" aria-live="polite" aria-atomic="true"></div>
</section>
<ul class="key">
<li>The numbers over the list are the places, counted from <code>begin()</code>; <code>end()</code> is the place
after the last element, where no element is (a dashed box).</li>
<li>▲ valid: the iterator may be used. △ past-the-end: at <code>end()</code>. ✕ invalidated, in italics: it may
not be used, and is drawn where it was.</li>
<li>A box outlined in orange, as in the pictures, was looked at in that step; a value underlined in waves moved
there (then the step’s words say what was looked at).</li>
</ul>
</main>
<script type="application/json" id="walks">${data}</script>
<script>(${stepper.toString()})();</script>
</body>
</html>
`);
