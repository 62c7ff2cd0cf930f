// SPDX-License-Identifier: MIT
// Tests the step-through page (page.mjs) in Debian's Chromium, headless,
// 360 px wide, against the traces it was made from, which it reads itself.
// For each walk it opens PAGE#SLUG, which must have the stepper focused,
// then steps from the first step to the last and back, by the → and ← keys
// and the buttons named Next and Previous in turn; at every step the lit
// line, the list, each iterator's name, place (and the column it is drawn
// in) and verdict, the looks and moves, and at a stop the library's message
// and what the plain program did, must be the trace's, the step's words in
// the aria-live region, and nothing wider than the window. It fails on any
// console error, and on any request but for the page itself (one for
// anything but a file: URL is stopped). It saves a screenshot of one stop
// in WORK_DIR.
// Chromium: REMOVE_ZEROS_CHROMIUM, or `chromium` on the PATH.
// Usage: node .ci/docs/walks/test-page.mjs PAGE TRACES_DIR WORK_DIR
import { accessSync, constants, mkdirSync, readFileSync, readdirSync } from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { chromium } from 'playwright-core';

if (process.argv.length !== 5) {
    process.stderr.write('usage: node .ci/docs/walks/test-page.mjs PAGE TRACES_DIR WORK_DIR\n');
    process.exit(2);
}
const [pageFile, tracesDir, work] = process.argv.slice(2);
const pageUrl = pathToFileURL(path.resolve(pageFile)).href;
mkdirSync(work, { recursive: true });

const onPath = (name) => (process.env.PATH || '').split(path.delimiter).filter((dir) => dir !== '')
    .map((dir) => path.join(dir, name)).find((file) => {
        try {
            accessSync(file, constants.X_OK);
            return true;
        } catch {
            return false;
        }
    });
const executablePath = process.env.REMOVE_ZEROS_CHROMIUM || onPath('chromium');
if (!executablePath) {
    process.stderr.write('test-page.mjs: no chromium on the PATH (Debian: apt-get install chromium), ' +
        'and REMOVE_ZEROS_CHROMIUM is not set\n');
    process.exit(1);
}

const traces = readdirSync(tracesDir).filter((file) => file.endsWith('.json')).sort()
    .map((file) => JSON.parse(readFileSync(path.join(tracesDir, file), 'utf8')));
if (traces.length === 0) {
    process.stderr.write(`test-page.mjs: ${tracesDir} holds no trace\n`);
    process.exit(1);
}

const faults = [];
const fault = (message) => faults.push(message);
let fileRequests = 0;
let loads = 0;

// What the page shows now, read from its marks.
const read = () => {
    const box = document.querySelector('[data-walk]');
    const markers = {};
    return {
        walk: box?.dataset.walk,
        step: Number(box?.dataset.step),
        steps: Number(box?.dataset.steps),
        focused: box !== null && document.activeElement === box,
        lit: [...document.querySelectorAll('[data-line][aria-current]')]
            .map((line) => ({ line: Number(line.dataset.line), text: line.textContent })),
        list: [...document.querySelectorAll('[data-list] [data-value]')]
            .map((cell) => [Number(cell.dataset.place), Number(cell.dataset.origin), Number(cell.dataset.value)]),
        iterators: [...document.querySelectorAll('[data-iterator-name]')].map((row) => {
            const marker = row.querySelector('[data-marker]');
            const cell = document.querySelector(`[data-list] [data-place="${row.dataset.place}"]`);
            let drawnAtItsPlace = false;
            if (marker && cell) {
                const drawn = marker.getBoundingClientRect();
                const place = cell.getBoundingClientRect();
                const middle = (box) => (box.left + box.right) / 2;
                drawnAtItsPlace = place.width > 0 && Math.abs(middle(drawn) - middle(place)) < place.width / 2;
                markers[row.dataset.verdict] = marker.textContent;
            }
            return { name: row.dataset.iteratorName, place: Number(row.dataset.place), verdict: row.dataset.verdict,
                text: row.textContent, drawnAtItsPlace };
        }),
        markers,
        looks: [...document.querySelectorAll('[data-look]')].map((event) => Number(event.dataset.look)),
        moves: [...document.querySelectorAll('[data-move-from]')]
            .map((event) => [Number(event.dataset.moveFrom), Number(event.dataset.moveTo)]),
        message: document.querySelector('[data-stop-message]')?.textContent ?? null,
        plain: document.querySelector('[data-plain]')?.textContent ?? null,
        live: document.querySelector('[aria-live]')?.textContent ?? '',
        width: window.innerWidth,
        scrollWidth: document.documentElement.scrollWidth,
    };
};

// The first way the page differs from the trace's step, or null.
const glyphs = {};
const differs = (trace, index, shown) => {
    const step = trace.steps[index];
    const last = index === trace.steps.length - 1;
    const same = (a, b) => JSON.stringify(a) === JSON.stringify(b);
    if (shown.walk !== trace.slug) return `shows the walk ${shown.walk}`;
    if (shown.step !== index + 1 || shown.steps !== trace.steps.length) {
        return `shows step ${shown.step} of ${shown.steps}, not ${index + 1} of ${trace.steps.length}`;
    }
    if (!same(shown.lit, [{ line: step.line, text: trace.code[step.line - 1] }])) {
        return `lights ${JSON.stringify(shown.lit)}, not line ${step.line}`;
    }
    const list = step.list.map(([origin, value], place) => [place, origin, value]);
    if (!same(shown.list, list)) return `shows the list ${JSON.stringify(shown.list)}, not ${JSON.stringify(list)}`;
    const iterators = step.iterators.map(({ name, place, verdict }) => ({ name, place, verdict }));
    const shownIterators = shown.iterators.map(({ name, place, verdict }) => ({ name, place, verdict }));
    if (!same(shownIterators, iterators)) {
        return `shows the iterators ${JSON.stringify(shownIterators)}, not ${JSON.stringify(iterators)}`;
    }
    for (const iterator of shown.iterators) {
        if (!iterator.drawnAtItsPlace) return `draws ${iterator.name} away from place ${iterator.place}`;
        if (!iterator.text.includes(iterator.name) || !iterator.text.includes(iterator.verdict)) {
            return `labels ${iterator.name} "${iterator.text}", without its name and verdict`;
        }
    }
    for (const [verdict, glyph] of Object.entries(shown.markers)) {
        glyphs[verdict] ??= glyph;
        if (glyphs[verdict] !== glyph) return `marks ${verdict} with ${glyph}, elsewhere with ${glyphs[verdict]}`;
    }
    const looks = step.events.filter((event) => 'look' in event).map((event) => event.look);
    const moves = step.events.filter((event) => 'move' in event).map((event) => event.move);
    if (!same(shown.looks, looks) || !same(shown.moves, moves)) {
        return `shows the looks ${JSON.stringify(shown.looks)} and moves ${JSON.stringify(shown.moves)}, not ` +
            `${JSON.stringify(looks)} and ${JSON.stringify(moves)}`;
    }
    const stop = last && trace.stop ? trace.stop : null;
    if (shown.message !== (stop?.message ?? null) || shown.plain !== (stop?.plain ?? null)) {
        return `shows the message ${JSON.stringify(shown.message)} and the plain program's ` +
            `${JSON.stringify(shown.plain)}` +
            `, not ${JSON.stringify(stop?.message ?? null)} and ${JSON.stringify(stop?.plain ?? null)}`;
    }
    const words = [trace.code[step.line - 1].trim(), ...(stop ? [stop.message, stop.plain] : [])];
    const unsaid = words.find((word) => !shown.live.includes(word));
    if (unsaid !== undefined) return `does not say "${unsaid}" in its aria-live region`;
    if (shown.width !== 360 || shown.scrollWidth > shown.width) {
        return `is ${shown.scrollWidth} px wide in a window of ${shown.width} px`;
    }
    return null;
};

const args = ['--disable-dev-shm-usage', '--disable-background-networking', '--disable-component-update',
    '--no-first-run', '--disable-sync', '--disable-gpu'];
// Chromium's sandbox refuses to run as root.
if (process.getuid?.() === 0) args.unshift('--no-sandbox');
const browser = await chromium.launch({ executablePath, args, timeout: 60000 });
console.log(`test-page.mjs: ${executablePath}: Chromium ${browser.version()}`);
const context = await browser.newContext({ viewport: { width: 360, height: 740 }, serviceWorkers: 'block' });
context.setDefaultTimeout(10000);
// Every request is seen here, and any but for a file stopped; the only file
// asked for is the page.
const itself = (url) => url.split('#')[0] === pageUrl;
await context.route('**/*', (route) => (route.request().url().startsWith('file:') ? route.continue() : route.abort()));
context.on('request', (request) => {
    if (itself(request.url())) fileRequests++;
    else fault(`the page asked for ${request.url()}`);
});

const open = async (hash) => {
    const page = await context.newPage();
    page.on('console', (message) => {
        if (message.type() === 'error') fault(`console error at ${page.url()}: ${message.text()}`);
    });
    page.on('pageerror', (error) => fault(`uncaught error at ${page.url()}: ${error.message}`));
    page.on('websocket', (socket) => fault(`the page opened a WebSocket to ${socket.url()}`));
    await page.goto(`${pageUrl}${hash}`);
    loads++;
    return page;
};

// The walks on offer are the traces', by name.
{
    const page = await open('');
    const offered = await page.evaluate(() => [...document.querySelectorAll('select option')]
        .map((option) => [option.value, option.textContent]));
    const traced = traces.map((trace) => [trace.slug, trace.name]);
    const sort = (pairs) => JSON.stringify([...pairs].sort());
    if (sort(offered) !== sort(traced)) fault(`the page offers ${JSON.stringify(offered)}, not the traces' walks`);
    const opening = traces.find((trace) => trace.slug === 'remove-zeros');
    const shown = await page.evaluate(read);
    const problem = opening ? differs(opening, 0, shown) : 'no trace of remove-zeros';
    if (problem) fault(`opened without a walk, the page ${problem}`);
    // First, the comparison fails the page against a trace planted with each
    // kind of difference it must see: one that passes everything fails here.
    const plants = {
        'a line': (step) => { step.line += 1; },
        'a value': (step) => { step.list[0][1] += 1; },
        "an iterator's place": (step) => { step.iterators[0].place += 1; },
        "an iterator's verdict": (step) => { step.iterators[0].verdict = 'invalidated'; },
    };
    if (opening?.steps[0]?.iterators.length > 0) {
        for (const [what, plant] of Object.entries(plants)) {
            const planted = JSON.parse(JSON.stringify(opening));
            plant(planted.steps[0]);
            if (differs(planted, 0, shown) === null) fault(`the comparison passed a trace with ${what} changed`);
        }
    } else {
        fault("remove-zeros's first step holds no iterator to plant a difference in");
    }
    const picked = traces.find((trace) => trace.slug !== 'remove-zeros');
    await page.getByRole('combobox', { name: 'Walk:', exact: true }).selectOption(picked.slug);
    await page.waitForFunction((slug) => document.querySelector('[data-walk]')?.dataset.walk === slug, picked.slug);
    const afterPick = differs(picked, 0, await page.evaluate(read));
    if (afterPick) fault(`with ${picked.slug} picked, the page ${afterPick}`);
    await page.close();
}

const shot = traces.find((trace) => trace.slug === 'result-dropped') ?? traces.find((trace) => trace.stop);
let shotFile = null;
let checked = 0;
for (const trace of traces) {
    const page = await open(`#${trace.slug}`);
    const next = page.getByRole('button', { name: 'Next', exact: true });
    const previous = page.getByRole('button', { name: 'Previous', exact: true });
    const last = trace.steps.length - 1;
    const check = async (index, how) => {
        const shown = await page.evaluate(read);
        const problem = differs(trace, index, shown);
        if (problem) fault(`#${trace.slug}, step ${index + 1} of ${trace.steps.length} (${how}): the page ${problem}`);
        checked++;
        return problem === null;
    };
    const focused = (await page.evaluate(read)).focused;
    if (!focused) fault(`#${trace.slug}: the stepper does not have the focus when the page opens`);
    // Forward and back, a key, then a button, in turn; once more past each end.
    let good = focused && await check(0, 'opened');
    for (let index = 1; good && index <= last; index++) {
        const byKey = index % 2 === 1;
        if (byKey) await page.keyboard.press('ArrowRight');
        else await next.click();
        good = await check(index, byKey ? '→' : 'Next');
    }
    if (good) {
        if (trace === shot) {
            shotFile = path.join(work, `${trace.slug}-stop.png`);
            await page.screenshot({ path: shotFile, fullPage: true });
        }
        // Playwright holds back from a button marked aria-disabled; a reader may click it all the same.
        await next.click({ force: true });
        good = await check(last, 'Next at the last step');
    }
    for (let index = last - 1; good && index >= 0; index--) {
        const byKey = index % 2 === 0;
        if (byKey) await page.keyboard.press('ArrowLeft');
        else await previous.click();
        good = await check(index, byKey ? '←' : 'Previous');
    }
    if (good) {
        await page.keyboard.press('ArrowLeft');
        await check(0, '← at the first step');
    }
    await page.close();
}
await browser.close();

const kinds = new Set(Object.values(glyphs));
if (kinds.size !== Object.keys(glyphs).length) fault(`verdicts share a mark: ${JSON.stringify(glyphs)}`);
if (fileRequests < loads) {
    fault(`only ${fileRequests} requests seen for ${loads} pages opened: the requests went unseen`);
}
if (!shotFile) fault('no screenshot of a stop was saved');
if (faults.length > 0) {
    for (const message of faults.slice(0, 40)) process.stderr.write(`test-page.mjs: ${message}\n`);
    if (faults.length > 40) process.stderr.write(`test-page.mjs: and ${faults.length - 40} more\n`);
    process.exit(1);
}
console.log(`test-page.mjs: ${traces.length} walks, ${checked} steps checked forward and back by keys and buttons, ` +
    `360 px wide; no console error; ${fileRequests} requests, each for the page itself; ` +
    `a stop's screenshot in ${shotFile}`);
