// SPDX-License-Identifier: MIT
// Reads a walk's picture back and checks it against the walk's trace, on its
// own reading of the trace (not trace.mjs's): a fault in the drawing, even one
// carried into the committed pictures by a redraw, fails here. For each row,
// in order (each look, each return of std::remove, then the end or stop):
//   - the list in its boxes, and at a look, the element looked at marked;
//   - the line named under it, with that line's code;
//   - each iterator drawn, its name, the place its arrow points at and its
//     verdict (by the arrow's kind and the word under the name), exactly the
//     iterators the trace gives the row: at a look, those of the step before
//     (none at the first step); at a return, and at the end or stop, those of
//     that step;
//   - each element moved between the row and the next, from and to its place.
// At a stop, it quotes the library's message and what the plain program did.
// Prints what it compared where all holds; else each difference, and exits 1.
// Usage: node .ci/docs/walks/check-picture.mjs TRACE.json PICTURE.svg
import { readFileSync } from 'node:fs';

const [traceFile, pictureFile, ...rest] = process.argv.slice(2);
if (pictureFile === undefined || rest.length > 0) {
    process.stderr.write('usage: node .ci/docs/walks/check-picture.mjs TRACE.json PICTURE.svg\n');
    process.exit(2);
}
const trace = JSON.parse(readFileSync(traceFile, 'utf8'));
const svg = readFileSync(pictureFile, 'utf8');

const faults = [];
const fault = (why) => faults.push(why);

// ---- What the picture draws ---------------------------------------------------

const unescaped = (text) => text.replace(/&lt;/g, '<').replace(/&gt;/g, '>').replace(/&quot;/g, '"').replace(/&amp;/g, '&');
const attributes = (tag) => Object.fromEntries([...tag.matchAll(/([a-z0-9-]+)="([^"]*)"/g)].map(([, name, value]) => [name, value]));
const number = (value) => Number(value);

// The rows and their marks stand before the key, whose marks are samples.
const key = svg.search(/<text [^>]*class="heading">Key<\/text>/);
const body = key < 0 ? svg : svg.slice(0, key);
const texts = [...body.matchAll(/<text ([^>]*)>([^<]*)<\/text>/g)]
    .map(([, tag, words]) => ({ ...attributes(tag), words: unescaped(words) }))
    .map((text) => ({ ...text, x: number(text.x), y: number(text.y) }));
const rects = [...body.matchAll(/<rect ([^>]*)\/>/g)].map(([, tag]) => attributes(tag))
    .filter((rect) => rect.class !== undefined && rect.class !== 'band')
    .map((rect) => ({ ...rect, x: number(rect.x), y: number(rect.y), width: number(rect.width) }));
const lines = [...body.matchAll(/<line ([^>]*)\/>/g)].map(([, tag]) => attributes(tag))
    .map((line) => ({ ...line, x1: number(line.x1), y1: number(line.y1), x2: number(line.x2), y2: number(line.y2) }));

// Where each place stands across: the header's numbers, each at its place's centre.
const indexes = texts.filter((text) => text.class === 'index');
const centreOf = new Map(indexes.map((text) => [number(text.words), text.x]));
const box = rects.find((rect) => rect.class === 'vacated')?.width ?? 0;
const pitch = centreOf.has(1) && centreOf.has(0) ? centreOf.get(1) - centreOf.get(0) : 0;
// The place whose box spans X across, or null.
function placeAt(x) {
    if (pitch <= 0 || box <= 0) {
        return null;
    }
    const place = Math.floor((x - (centreOf.get(0) - box / 2)) / pitch);
    const left = centreOf.get(0) - box / 2 + place * pitch;
    return x >= left && x <= left + box ? place : null;
}

const VERDICTS = { valid: [null], 'past-end': ['past-the-end'], invalidated: ['invalidated'] };
const VERDICT_OF = { valid: 'valid', 'past-end': 'past-the-end', invalidated: 'invalidated' };
const ROW_LABEL = /^(look \d+|returned|stopped|the end)$/;

const drawnRows = texts.filter((text) => text.x === 16 && text.class === 'label' && ROW_LABEL.test(text.words))
    .map((label, index, all) => {
        const top = rects.find((rect) => rect.y < label.y && rect.y + box > label.y)?.y ?? label.y;
        const bottom = index + 1 < all.length ? all[index + 1].y - box : Infinity;
        const boxes = rects.filter((rect) => rect.y === top && rect.class !== 'vacated').sort((one, other) => one.x - other.x);
        const valueAt = (rect) => texts.find((text) => text.class === 'value' && text.x === rect.x + box / 2 && text.y > top && text.y < top + box);
        const iterators = lines.filter((line) => line.class in VERDICTS && line.y2 === top + box + 2).map((line) => {
            const label = texts.filter((text) => text.x === line.x1 + 4 && text.y > line.y1 && text.y <= line.y1 + 40)
                .sort((one, other) => one.y - other.y);
            return {
                name: label[0]?.words ?? null, words: label.slice(1).map((text) => text.words),
                place: placeAt(line.x2), style: line.class,
            };
        });
        const caption = texts.find((text) => text.x === 16 && /^line \d+$/.test(text.words) && text.y > top + box && text.y < bottom);
        const code = caption && texts.find((text) => text.class === 'code' && text.y === caption.y);
        const moves = lines.filter((line) => line.class === 'move' && line.y1 > top + box && line.y1 < bottom)
            .map((line) => [placeAt(line.x1), placeAt(line.x2)]);
        return {
            label: label.words,
            values: boxes.map((rect) => valueAt(rect)?.words ?? null),
            looked: boxes.flatMap((rect, place) => (rect.class === 'looked' || rect.class === 'erased' ? [place] : [])),
            iterators, moves,
            line: caption ? number(caption.words.slice(5)) : null, code: code?.words ?? null,
        };
    });

// ---- What the trace says: its own reading ---------------------------------------

const expectedRows = [];
trace.steps.forEach((step, index) => {
    const before = index === 0 ? [] : trace.steps[index - 1].iterators;
    for (const event of step.events) {
        if ('look' in event) {
            expectedRows.push({ what: `look ${expectedRows.length + 1}`, list: event.list, looked: [event.look], iterators: before, line: step.line, moves: [] });
        } else if (expectedRows.length > 0) {
            expectedRows[expectedRows.length - 1].moves.push(event.move);
        }
    }
    if ('returned' in step) {
        expectedRows.push({ what: `${step.returned}'s return`, list: step.list, looked: [], iterators: step.iterators, line: step.line, moves: [] });
    }
});
const last = trace.steps[trace.steps.length - 1];
expectedRows.push({ what: trace.stop ? 'the stop' : 'the end', list: last.list, looked: [], iterators: last.iterators, line: last.line, moves: [] });

// ---- The two, compared ------------------------------------------------------------

const said = (value) => JSON.stringify(value);
const sorted = (list) => [...list].map(said).sort();
if (drawnRows.length !== expectedRows.length) {
    fault(`${drawnRows.length} rows drawn, where the trace has ${expectedRows.length}`);
}
expectedRows.forEach((expected, index) => {
    const drawn = drawnRows[index];
    if (drawn === undefined) {
        return;
    }
    const at = (what) => fault(`row ${index + 1} (${drawn.label}, ${expected.what}): ${what}`);
    const values = expected.list.map(([, value]) => String(value));
    if (said(drawn.values) !== said(values)) {
        at(`the list drawn is ${drawn.values.join(', ')}, the trace's ${values.join(', ')}`);
    }
    if (said(drawn.looked) !== said(expected.looked)) {
        at(`the element marked looked at is at ${said(drawn.looked)}, the trace's at ${said(expected.looked)}`);
    }
    const code = trace.code[expected.line - 1].trim();
    if (drawn.line !== expected.line || drawn.code !== code) {
        at(`it names line ${drawn.line} "${drawn.code}", the trace line ${expected.line} "${code}"`);
    }
    const drawnIterators = drawn.iterators.map((it) => ({
        name: it.name, place: it.place, verdict: VERDICT_OF[it.style],
        worded: said(it.words) === said(VERDICTS[it.style].filter((word) => word !== null)),
    }));
    const expectedIterators = expected.iterators.map((it) => ({ name: it.name, place: it.place, verdict: it.verdict, worded: true }));
    if (said(sorted(drawnIterators)) !== said(sorted(expectedIterators))) {
        at(`the iterators drawn are ${sorted(drawnIterators).join(' ')}, the trace's ${sorted(expectedIterators).join(' ')}`);
    }
    const movesShown = expected.moves.filter(([from, to]) => from >= 0 && to >= 0);
    if (said(sorted(drawn.moves)) !== said(sorted(movesShown))) {
        at(`the moves drawn are ${sorted(drawn.moves).join(' ')}, the trace's ${sorted(movesShown).join(' ')}`);
    }
});
if (trace.stop) {
    const quoted = texts.filter((text) => text.class === 'message').map((text) => text.words).join(' ');
    if (quoted !== trace.stop.message) {
        fault(`the library's message quoted is "${quoted}", the trace's "${trace.stop.message}"`);
    }
    if (!texts.some((text) => text.words.includes(`: ${trace.stop.plain}.`))) {
        fault(`no words say what the plain program did: ${trace.stop.plain}`);
    }
}

for (const why of faults) {
    process.stderr.write(`${pictureFile}: ${why}\n`);
}
if (faults.length > 0) {
    process.exit(1);
}
const count = (what) => expectedRows.reduce((all, row) => all + row[what].length, 0);
process.stdout.write(`${pictureFile}: ${expectedRows.length} rows, ${count('iterators')} iterators and ${count('moves')} moves, as the trace says\n`);
