// SPDX-License-Identifier: MIT
// Draws what one walk's trace (.ci/docs/trace-walks.sh) says, on standard output:
//   table   the README's step table, as Markdown: a row for each look
//   moves   the moves of each erase and their sum: "7 + 5 + 3 + 2 + 0 = 17"
//   svg     the walk's picture, SVG 1.1: a row for each look, with the line
//           that ran and each iterator the walk holds, then where it ends or
//           the library stops it
// Usage: node .ci/docs/walks/draw.mjs table|moves|svg TRACE.json
import { ending, erasedHere, erases, lookedAtOnceEach, looks, readTrace, rows, skipped, values } from './trace.mjs';

// ---- Words --------------------------------------------------------------------

const joined = (list) => list.join(', ');

// Values said as a list: "-1, 3 and 0".
function said(list) {
    return list.length < 2 ? joined(list) : `${joined(list.slice(0, -1))} and ${list[list.length - 1]}`;
}

const capitalised = (words) => words.charAt(0).toUpperCase() + words.slice(1);

function walkName(trace) {
    if (trace.kind === 'walk') {
        return 'the walk';
    }
    return `${trace.kind === 'right' ? 'the right answer' : 'the wrong walk'} \u201c${trace.name}\u201d`;
}

// The table's column of places is named after the iterator at each look's
// place, where one name is that at every look.
function placeColumn(all) {
    const names = all.map((row) => new Set(row.iterators.filter((it) => it.place === row.place).map((it) => it.name)));
    const common = [...(names[0] ?? [])].filter((name) => names.every((here) => here.has(name)));
    return common.length === 1 ? `\`${common[0]}\`` : 'place';
}

function table(trace) {
    const all = looks(trace);
    const lines = [`| look | ${placeColumn(all)} | element there | the loop | the list after it |`, '|---|---|---|---|---|'];
    for (const row of all) {
        lines.push(`| ${row.number} | ${row.place} | ${row.value} | ${row.loop} | ${joined(values(row.after))} |`);
    }
    return `${lines.join('\n')}\n`;
}

function moves(trace) {
    const counts = erases(trace);
    const sum = counts.reduce((all, count) => all + count, 0);
    return `${counts.length === 0 ? '0' : counts.join(' + ')} = ${sum}\n`;
}

// The picture's description, which its page also shows as the picture's
// text: one short sentence, as a reader who cannot see it hears it.
function description(trace) {
    const passed = skipped(trace);
    const { stopped, list } = ending(trace);
    const all = rows(trace);
    const skippedValues = list.filter(([origin]) => passed.has(origin)).map(([, value]) => value);
    const parts = [all.some((row) => row.kind === 'look' && row.iterators.length > 0) ? 'its iterators at each look' : 'each look'];
    if (skippedValues.length > 0) {
        parts.push(`skipping ${said(skippedValues)}`);
    } else if (lookedAtOnceEach(trace)) {
        parts.push('one for each element');
    }
    for (const row of all.filter((found) => found.kind === 'returned')) {
        parts.push(`${trace.steps[row.step].returned}'s result`);
    }
    const text = `${capitalised(walkName(trace))}: ${parts.join(', ')}`;
    if (stopped) {
        return `${text}, until the library stops it`;
    }
    const right = joined(values(list)) === joined(trace.right);
    return `${text}${parts.length > 1 ? ',' : ''} and the ${right ? '' : 'wrong '}list it leaves`;
}

// ---- The picture's measures, in pixels ----------------------------------------

const BOX = 36;
const PITCH = 42;
const MARGIN = 16;
const LEAST_WIDTH = 860;
// An iterator's arrow, from below its place up to the box; its label's lines.
const ARROW = 22;
const LABEL_LINE = 13;
// Under a row's iterators, the line that ran; then room before the next
// row, more where elements move, their arrows from under the line to the
// next row's list.
const CAPTION = 20;
const GAP = 16;
const MOVES_GAP = 34;
const MOVE_DROP = MOVES_GAP - 6;
// A generous width for a character (DejaVu Sans, among the widest, takes
// 6.9 at 13px): a label must not run into another.
const charWidth = { sans: 7.0, label: 7.2, mono: 7.3 };
const textWidth = (words, kind) => Math.ceil(words.length * charWidth[kind]);

// How each verdict is drawn: colour, dash and word, each telling it apart.
const VERDICT = {
    valid: { style: 'valid', colour: '#2e7d32', dash: null, word: null },
    'past-the-end': { style: 'past-end', colour: '#424242', dash: '2 3', word: 'past-the-end' },
    invalidated: { style: 'invalidated', colour: '#c62828', dash: '6 3', word: 'invalidated' },
};
const MOVE_COLOUR = '#1565c0';

function escaped(words) {
    return String(words).replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;');
}

class Picture {
    constructor() {
        this.body = [];
    }
    text(x, y, anchor, style, words) {
        this.body.push(`<text x="${x}" y="${y}" text-anchor="${anchor}" class="${style}">${escaped(words)}</text>`);
    }
    box(x, y, style) {
        this.body.push(`<rect x="${x}" y="${y}" width="${BOX}" height="${BOX}" class="${style}"/>`);
    }
    // A pale card behind one row, so that what it holds reads as one.
    band(x, y, width, height) {
        this.body.push(`<rect x="${x}" y="${y}" width="${width}" height="${height}" rx="6" class="band"/>`);
    }
    arrow(x1, y1, x2, y2, style) {
        this.body.push(`<line x1="${x1}" y1="${y1}" x2="${x2}" y2="${y2}" class="${style}" marker-end="url(#${style}-head)"/>`);
    }
}

// Where each place stands across, for every row of one picture: from the
// least place any iterator holds (a reverse iterator's -1) to the most, or
// the start's end().
function columns(trace) {
    const held = [...rows(trace), ending(trace)].flatMap((row) => row.iterators.map((it) => it.place));
    const least = Math.min(0, ...held);
    const most = Math.max(trace.start.length, ...held);
    const left = 80 + (0 - least) * PITCH;
    const across = (place) => left + place * PITCH;
    return { least, most, across, centre: (place) => across(place) + BOX / 2, wordsAt: across(most + 1) + 4 };
}

// The iterators of a row laid out under it, in levels: a label never
// overlaps another, nor an arrow that passes its level to a deeper one.
// Iterators at one place stand a little apart. Each label stands right of
// its arrow, and they are placed from the right: a deeper level always
// clears the labels above it.
function layOut(iterators, centre) {
    const placed = [];
    const atPlace = new Map();
    for (const iterator of [...iterators].sort((one, other) => other.place - one.place)) {
        const before = atPlace.get(iterator.place) ?? 0;
        atPlace.set(iterator.place, before + 1);
        const x = centre(iterator.place) - before * 7;
        const word = VERDICT[iterator.verdict].word;
        const lines = word === null ? [iterator.name] : [iterator.name, word];
        const from = x + 4;
        const to = from + Math.max(...lines.map((line) => textWidth(line, 'label')));
        const clashes = (level) => placed.some((other) => {
            if (other.level === level) {
                return from < other.to + 8 && other.from < to + 8;
            }
            const [upper, lower] = other.level < level ? [other, { x }] : [{ from, to }, other];
            return lower.x >= upper.from - 4 && lower.x <= upper.to + 4;
        });
        let level = 0;
        while (clashes(level)) {
            level += 1;
            if (level > iterators.length) {
                throw new Error(`no room under a row for ${iterator.name}`);
            }
        }
        placed.push({ iterator, x, level, lines, from, to });
    }
    const depth = placed.reduce((most, mark) => Math.max(most, mark.level + 1), 0);
    const heights = Array.from({ length: depth }, (_, level) =>
        ARROW + 4 + LABEL_LINE * Math.max(...placed.filter((mark) => mark.level === level).map((mark) => mark.lines.length)));
    const offsets = heights.map((_, level) => heights.slice(0, level).reduce((all, height) => all + height, 0));
    return {
        marks: placed.map((mark) => ({ ...mark, down: offsets[mark.level] })),
        height: heights.reduce((all, height) => all + height, 0),
    };
}

// An iterator drawn under its place: an arrow up to it, its name, and its
// verdict's word where it is not valid.
function drawIterator(picture, mark, boxBottom) {
    const verdict = VERDICT[mark.iterator.verdict];
    const tail = boxBottom + mark.down + ARROW + 2;
    picture.arrow(mark.x, tail, mark.x, boxBottom + 2, verdict.style);
    mark.lines.forEach((line, index) => {
        picture.text(mark.x + 4, tail + 10 + index * LABEL_LINE, 'start', `${verdict.style}-label${index > 0 ? ' verdict' : ''}`, line);
    });
}

// One row: its label, the list with the marked places, end(), what the
// line did, the iterators under the list, and under them the line that ran.
function drawRow(picture, layout, row, top, width) {
    const { across, centre, wordsAt } = layout;
    picture.band(MARGIN / 2, top - 6, width - MARGIN, BOX + row.band + CAPTION + 6);
    picture.text(MARGIN, top + BOX / 2 + 5, 'start', 'label', row.label);
    row.list.forEach(([, value], place) => {
        picture.box(across(place), top, row.styles[place] ?? 'element');
        picture.text(centre(place), top + BOX / 2 + 5, 'middle', 'value', value);
    });
    // The place just after the last element: no element, where end() points.
    picture.box(across(row.list.length), top, 'vacated');
    picture.text(centre(row.list.length), top + BOX / 2 + 4, 'middle', 'end-text', 'end()');
    picture.text(wordsAt, top + BOX / 2 + 5, 'start', 'label', row.words);
    for (const mark of row.marks) {
        drawIterator(picture, mark, top + BOX);
    }
    const caption = top + BOX + row.band + CAPTION - 5;
    picture.text(MARGIN, caption, 'start', 'label', `line ${row.line}`);
    picture.text(across(0), caption, 'start', 'code', row.code);
}

// What every row of the picture shows, and how high it stands.
function pictureRows(trace, layout) {
    const passed = skipped(trace);
    const code = (line) => trace.code[line - 1].trim();
    const drawn = rows(trace).map((row) => {
        const styles = [];
        if (row.kind === 'look') {
            styles[row.place] = erasedHere(row) ? 'erased' : 'looked';
        }
        return {
            label: row.kind === 'look' ? `look ${row.number}` : 'returned',
            words: row.kind === 'look'
                ? `looks at ${row.value}${row.loop === '' ? '' : `: ${row.loop}`}`
                : `${trace.steps[row.step].returned} returns`,
            line: row.line, code: code(row.line), list: row.list, iterators: row.iterators, styles,
            moves: row.moves.filter(([from, to]) => from >= 0 && to >= 0),
        };
    });
    const last = ending(trace);
    drawn.push({
        label: last.stopped ? 'stopped' : 'the end',
        words: last.stopped ? 'the library stops the walk here' : 'the walk ends here',
        line: last.line, code: code(last.line), list: last.list, iterators: last.iterators, moves: [],
        styles: last.list.map(([origin]) => (passed.has(origin) ? 'skipped' : 'element')),
    });
    for (const row of drawn) {
        const { marks, height } = layOut(row.iterators, layout.centre);
        Object.assign(row, {
            marks, band: height, height: BOX + height + CAPTION + (row.moves.length > 0 ? MOVES_GAP : GAP),
        });
    }
    return drawn;
}

// The iterators the library's message names, in its words.
function libraryWords(stop) {
    const named = (stop.involved ?? []).map((it) =>
        `${it.name === null ? `an iterator the line makes for itself, at ${it.place},` : it.name} is ${it.state}`);
    return named.length === 0 ? null : `In the library's words, ${said(named)}.`;
}

// Lines of words, each cut to fit ROOM pixels across.
function wrapped(lines, room) {
    const out = [];
    for (const [words, style] of lines) {
        const longest = Math.floor(room / charWidth[style === 'message' ? 'mono' : 'sans']);
        let rest = words;
        while (rest !== '') {
            let cut = rest.length;
            if (cut > longest) {
                const space = rest.lastIndexOf(' ', longest);
                cut = space > 0 ? space : longest;
            }
            out.push([rest.slice(0, cut), style]);
            rest = rest.slice(rest[cut] === ' ' ? cut + 1 : cut);
        }
    }
    return out;
}

function svg(trace) {
    const layout = columns(trace);
    const drawn = pictureRows(trace, layout);
    const last = ending(trace);
    const title = `${capitalised(walkName(trace))} on the built-in list: every look`;
    const intro = [
        'Each row is one look: the list as the walk looks at one element, and the line of code that looks.',
        drawn.some((row) => row.marks.length > 0)
            ? `Under each row, each iterator the walk holds as that line begins (under the last row, as the walk ${last.stopped ? 'stops' : 'ends'}).`
            : 'No iterator is drawn: the walk holds none from one line to the next.',
    ];
    if (drawn.some((row) => row.moves.length > 0)) {
        intro.push('The arrows between two rows are the elements moved before the next look.');
    }

    const lines = [];
    if (last.stopped) {
        lines.push([`The library's iterator checking stops the walk in line ${last.line}, at its first misuse of an iterator:`, 'label']);
        lines.push([trace.stop.message, 'message']);
        const words = libraryWords(trace.stop);
        if (words !== null) {
            lines.push([words, 'label']);
        }
        lines.push(['Nothing after the stop is drawn: the standard says nothing of what the walk does next.', 'label']);
        lines.push([`The plain program (the Test command's build): ${trace.stop.plain}.`, 'label']);
    } else if (joined(values(last.list)) !== joined(trace.right)) {
        lines.push([`The walk ends and leaves ${joined(values(last.list))}, where the list should be ${joined(trace.right)}.`, 'label']);
    } else {
        lines.push([`The walk is at end() and ends: ${lookedAtOnceEach(trace) ? 'each element looked at once, ' : ''}it leaves ${joined(values(last.list))}.`, 'label']);
    }

    const widest = Math.max(
        LEAST_WIDTH,
        ...drawn.map((row) => layout.across(0) + textWidth(row.code, 'mono') + MARGIN),
        ...drawn.map((row) => layout.wordsAt + textWidth(row.words, 'sans') + MARGIN),
        ...drawn.flatMap((row) => row.marks.map((mark) => mark.to + MARGIN)),
        MARGIN + textWidth(title, 'sans') + MARGIN,
        ...intro.map((line) => MARGIN + textWidth(line, 'sans') + MARGIN),
    );
    const width = Math.ceil(widest / 10) * 10;

    const picture = new Picture();
    picture.text(MARGIN, 26, 'start', 'heading', title);
    intro.forEach((line, index) => picture.text(MARGIN, 46 + index * 18, 'start', 'label', line));
    let top = 46 + intro.length * 18;
    for (let place = Math.max(0, layout.least); place <= layout.most; place += 1) {
        picture.text(layout.centre(place), top + 12, 'middle', 'index', place);
    }
    top += 20;
    drawn.forEach((row, index) => {
        drawRow(picture, layout, row, top, width);
        const next = top + row.height;
        // Each element moved, from under its place in this row to its place in the next.
        for (const [from, to] of row.moves) {
            const tail = top + BOX + row.band + CAPTION + 2;
            picture.arrow(layout.centre(from), tail, layout.centre(to), tail + MOVE_DROP, 'move');
        }
        top = next;
    });
    for (const [words, style] of wrapped(lines, width - 2 * MARGIN)) {
        top += 18;
        picture.text(MARGIN, top, 'start', style, words);
    }
    top = drawKey(picture, keyEntries(drawn, layout), width, top + 12);
    return document(trace, title, description(trace), width, top + MARGIN, picture);
}

// ---- The key: each mark the picture uses, drawn as the picture draws it -------

function keyEntries(drawn, layout) {
    const used = new Set(drawn.flatMap((row) => row.styles.filter((style) => style !== undefined)));
    const entries = [];
    const box = (style, words) => ({ kind: 'box', style, words });
    if (used.has('looked')) {
        entries.push(box('looked', 'the element the walk looks at'));
    }
    if (used.has('erased')) {
        entries.push(box('erased', 'a zero the walk looks at and erases'));
    }
    if (used.has('skipped')) {
        entries.push(box('skipped', 'an element the walk went past without looking at it'));
    }
    entries.push({ kind: 'end', words: 'no element: the place end() points at' });
    const move = drawn.find((row) => row.moves.length > 0);
    if (move !== undefined) {
        const [from, to] = move.moves[0];
        entries.push({
            kind: 'move', words: 'an element moved, from one row\u2019s list to its place in the next',
            across: layout.centre(to) - layout.centre(from),
        });
    }
    // A reverse iterator is past its end before the first element.
    const before = drawn.flatMap((row) => row.marks).filter((mark) => mark.iterator.verdict === 'past-the-end' && mark.iterator.place < 0);
    const firstOf = (verdict) => drawn.flatMap((row) => row.marks).find((mark) => mark.iterator.verdict === verdict);
    const explained = {
        valid: 'a valid iterator the walk holds, labelled by its name, at its place',
        'past-the-end': before.length > 0
            ? 'a past-the-end iterator: at no element, at end() or, walking backwards, before the first'
            : 'a past-the-end iterator: at no element, where end() points',
        invalidated: 'an invalidated iterator, drawn at the place it held: the standard says nothing of where it points, and any use of it, even comparing it with end(), is undefined',
    };
    for (const verdict of Object.keys(VERDICT)) {
        const mark = firstOf(verdict);
        if (mark !== undefined) {
            entries.push({ kind: 'iterator', mark: { ...mark, down: 0 }, words: explained[verdict] });
        }
    }
    if (drawn.some((row) => row.marks.some((mark) => mark.down > 0))) {
        entries.push({ kind: 'note', words: 'Where two iterators’ labels would meet, one arrow is drawn longer.' });
    }
    return entries;
}

function drawKey(picture, entries, width, top) {
    picture.text(MARGIN, top + 14, 'start', 'heading', 'Key');
    let line = top + 26;
    const markAt = MARGIN + 16;
    // The words stand right of the widest mark: a move's arrow, or a label.
    const wordsAt = Math.max(markAt + PITCH + BOX, ...entries.filter((entry) => entry.kind === 'iterator')
        .flatMap((entry) => entry.mark.lines.map((text) => markAt + BOX / 2 + 4 + textWidth(text, 'label')))) + 16;
    for (const entry of entries) {
        const words = wrapped([[entry.words, 'label']], width - wordsAt - MARGIN);
        let height = BOX;
        if (entry.kind === 'box') {
            picture.box(markAt, line, entry.style);
        } else if (entry.kind === 'end') {
            picture.box(markAt, line, 'vacated');
            picture.text(markAt + BOX / 2, line + BOX / 2 + 4, 'middle', 'end-text', 'end()');
        } else if (entry.kind === 'move') {
            // As drawn: from under one place down to another, to its left.
            const from = markAt + BOX / 2 + Math.max(0, -entry.across);
            picture.arrow(from, line + 4, from + entry.across, line + 4 + MOVE_DROP, 'move');
        } else if (entry.kind === 'note') {
            height = 0;
        } else {
            const mark = { ...entry.mark, x: markAt + BOX / 2 };
            drawIterator(picture, mark, line - 2);
            height = ARROW + 4 + LABEL_LINE * mark.lines.length;
        }
        words.forEach(([text], index) => picture.text(wordsAt, line + 18 + index * 16, 'start', 'label', text));
        line += Math.max(height, 18 + words.length * 16) + 8;
    }
    return line;
}

// ---- The document -------------------------------------------------------------

// An arrowhead for each kind of arrow, in the arrow's colour.
function heads() {
    const kinds = [['move', 8, MOVE_COLOUR], ...Object.values(VERDICT).map((verdict) => [verdict.style, 10, verdict.colour])];
    return kinds.map(([style, size, colour]) =>
        `<marker id="${style}-head" markerWidth="${size}" markerHeight="${size}" refX="${size - 1}" refY="${size / 2}" orient="auto" markerUnits="userSpaceOnUse">\n` +
        `<path d="M0,0 L${size},${size / 2} L0,${size} z" fill="${colour}"/>\n</marker>`).join('\n');
}

function styles() {
    const verdicts = Object.values(VERDICT).flatMap((verdict) => [
        `.${verdict.style} { stroke: ${verdict.colour}; stroke-width: 2.5;${verdict.dash === null ? '' : ` stroke-dasharray: ${verdict.dash};`} }`,
        `.${verdict.style}-label { font-size: 12px; font-weight: bold; fill: ${verdict.colour}; }`,
    ]);
    return [
        'text { font-family: sans-serif; fill: #212121; }',
        '.heading { font-size: 14px; font-weight: bold; }',
        '.label { font-size: 13px; }',
        '.code { font-family: monospace; font-size: 12px; }',
        '.index { font-size: 12px; fill: #616161; }',
        '.value { font-size: 14px; }',
        '.end-text { font-size: 11px; font-style: italic; fill: #757575; }',
        '.message { font-family: monospace; font-size: 12px; }',
        '.verdict { font-weight: normal; font-style: italic; }',
        '.band { fill: #f7f9fc; stroke: #e3e8ef; stroke-width: 1; }',
        '.element { fill: #ffffff; stroke: #424242; stroke-width: 1.5; }',
        '.looked { fill: #fff8e1; stroke: #ef6c00; stroke-width: 3; }',
        '.erased { fill: #ffcdd2; stroke: #c62828; stroke-width: 3; }',
        '.skipped { fill: #e0e0e0; stroke: #616161; stroke-width: 1.5; stroke-dasharray: 2 2; }',
        '.vacated { fill: #f5f5f5; stroke: #9e9e9e; stroke-width: 1.5; stroke-dasharray: 4 3; }',
        `.move { stroke: ${MOVE_COLOUR}; stroke-width: 1.5; }`,
        ...verdicts,
    ].join('\n');
}

// Markers, colours and type in one place; no external font, picture or script.
function document(trace, title, desc, width, height, picture) {
    return `<?xml version="1.0" encoding="UTF-8"?>
<!-- SPDX-License-Identifier: MIT -->
<!-- Drawn from the walk's trace by .ci/docs/walks/draw.mjs; redraw it with .ci/docs/update-docs.sh, do not edit it. -->
<svg xmlns="http://www.w3.org/2000/svg" version="1.1" width="${width}" height="${height}" viewBox="0 0 ${width} ${height}">
<title>${escaped(title)}</title>
<desc>${escaped(desc)}</desc>
<defs>
${heads()}
<style type="text/css"><![CDATA[
${styles()}
]]></style>
</defs>
<rect x="0" y="0" width="${width}" height="${height}" fill="#ffffff"/>
${picture.body.join('\n')}
</svg>
`;
}

// ---- The command --------------------------------------------------------------

const DRAWINGS = { table, moves, svg };
const [mode, file, ...rest] = process.argv.slice(2);
if (!Object.hasOwn(DRAWINGS, mode ?? '') || file === undefined || rest.length > 0) {
    process.stderr.write('usage: node .ci/docs/walks/draw.mjs table|moves|svg TRACE.json\n');
    process.exit(2);
}
try {
    process.stdout.write(DRAWINGS[mode](readTrace(file)));
} catch (error) {
    process.stderr.write(`draw.mjs: ${error.message}\n`);
    process.exit(1);
}
