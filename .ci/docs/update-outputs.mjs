// SPDX-License-Identifier: MIT
// Rewrites, in PAGE, each output block (txm's `out` or `err`) whose test
// failed for its output alone, with the output the test gave, as txm's TAP
// log LOG reports it. txm shows what changed with control pictures (␉ for a
// tab, ␠ for a space, ␊ before a line break), which are put back; the pages
// hold none of their own. Prints each block it rewrote. Exits 1 where the
// log holds a failure that is not an output mismatch, which no rewrite mends.
// Usage: node .ci/docs/update-outputs.mjs LOG PAGE
import { readFileSync, writeFileSync } from 'node:fs';
import { parse } from 'yaml';

const [log, page] = process.argv.slice(2);
if (!log || !page) {
    console.error('usage: node .ci/docs/update-outputs.mjs LOG PAGE');
    process.exit(2);
}

const unpictured = (text) => text
    .replace(/\x1b\[[0-9;]*m/g, '')
    .replace(/\u240a\n/g, '\n')
    .replace(/[\u2400-\u2420]/g, (picture) => String.fromCharCode(picture.charCodeAt(0) - 0x2400));

const tap = readFileSync(log, 'utf8').split('\n');
const rewrites = [];
let unmendable = 0;
for (let i = 0; i < tap.length; i++) {
    const failure = tap[i].match(/^not ok \d+ (.*)$/);
    if (!failure) continue;
    const notes = [];
    if (tap[i + 1] === '  ---') {
        for (let j = i + 2; j < tap.length && tap[j] !== '  ---'; j++) notes.push(tap[j].slice(2));
    }
    const facts = parse(notes.join('\n')) ?? {};
    const stream = 'actual stdout' in facts ? 'stdout' : 'actual stderr' in facts ? 'stderr' : null;
    const where = facts[stream === 'stdout' ? 'output location' : 'error location'];
    const lines = /^lines (\d+)-(\d+)$/.exec(where ?? '');
    if (!failure[1].endsWith(': output mismatch') || stream === null || !lines) {
        console.error(`update-outputs.mjs: ${page}: ${failure[1]}: no output to rewrite`);
        unmendable++;
        continue;
    }
    rewrites.push({ name: failure[1], first: Number(lines[1]), last: Number(lines[2]),
        text: unpictured(facts[`actual ${stream}`] ?? '') });
}

// From the end of the page back, so that each block's lines are where the log
// says; a block's lines are its fences and what stands between them.
const text = readFileSync(page, 'utf8').split('\n');
for (const { name, first, last, text: output } of rewrites.sort((a, b) => b.first - a.first)) {
    const body = output.replace(/\n$/, '');
    text.splice(first, last - first - 1, ...(body === '' ? [] : body.split('\n')));
    console.log(`update-outputs.mjs: ${page}: rewrote the output of "${name.replace(/: output mismatch$/, '')}"`);
}
if (rewrites.length > 0) writeFileSync(page, text.join('\n'));
process.exit(unmendable > 0 ? 1 : 0);
