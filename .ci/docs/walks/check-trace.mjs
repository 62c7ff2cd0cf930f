// SPDX-License-Identifier: MIT
// Checks each trace against its walk's own code, apart from the tracer that
// wrote it: a step's line must be one that can do what the step did. The
// statement a step ran (its line, and the lines after it up to the one that
// ends it) must
//   - compare an element with 0, or hand 0 to an algorithm, where elements
//     were looked at;
//   - erase or remove, where elements moved or an iterator was invalidated;
//   - name an iterator whose place or verdict changed, or erase;
//   - declare an iterator that appears (a range-for's hidden pair appears on
//     its for line; std::remove's result where std::remove returns).
// And each verdict must fit its place: a valid iterator at an element, a
// past-the-end one at end() (a reverse one before begin()), an invalidated
// one only once something was erased. At a stop, the line must name each
// iterator of the walk's that the library's message involves.
// It prints a line for each trace it passes, and fails on the first fault.
// Usage: node .ci/docs/walks/check-trace.mjs TRACE.json...
import { readFileSync } from 'node:fs';
import { basename } from 'node:path';

const files = process.argv.slice(2);
if (files.length === 0) {
    console.error('usage: node .ci/docs/walks/check-trace.mjs TRACE.json...');
    process.exit(2);
}

// The statement that starts at LINE: the lines up to one ending in ";", "{" or "}".
function statement(code, line) {
    const lines = [];
    for (let index = line - 1; index < code.length; index += 1) {
        lines.push(code[index]);
        if (/[;{}]\s*$/.test(code[index])) {
            break;
        }
    }
    return lines.join('\n');
}

// A name as a whole word of the statement. The hidden pair is named by the
// range-for itself; position.base() by its reverse iterator.
function names(text, name) {
    if (name === '__begin' || name === '__end') {
        return /\bfor \(.*[^:]:[^:]/.test(text);
    }
    const own = name.replace(/\.base\(\)$/, '');
    return new RegExp(`(^|[^\\w.])${own.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}\\b`).test(text);
}

function declares(text, name) {
    if (name === '__begin' || name === '__end') {
        return names(text, name);
    }
    const own = name.replace(/\.base\(\)$/, '');
    return new RegExp(`\\bauto ${own} =`).test(text);
}

function checkTrace(trace) {
    const fault = (index, why) => {
        throw new Error(`${trace.slug}: step ${index + 1} (line ${trace.steps[index]?.line}): ${why}`);
    };
    if (!Array.isArray(trace.steps) || trace.steps.length === 0) {
        throw new Error(`${trace.slug}: no step`);
    }
    let before = new Map();
    let erased = false;
    let length = trace.start.length;
    trace.steps.forEach((step, index) => {
        if (!Number.isInteger(step.line) || step.line < 1 || step.line > trace.code.length) {
            fault(index, 'a line the walk does not have');
        }
        const text = statement(trace.code, step.line);
        const looks = step.events.filter((event) => 'look' in event);
        const moves = step.events.filter((event) => 'move' in event);
        const erases = /\berase\b|\bremove\(/.test(text);
        if (looks.length > 0 && !/== 0\b|, 0\)/.test(text)) {
            fault(index, 'it looks at elements, but its line compares none with 0');
        }
        if ((moves.length > 0 || step.list.length !== length) && !erases) {
            fault(index, 'elements moved or went, but its line neither erases nor removes');
        }
        erased ||= erases && (moves.length > 0 || step.list.length < length);
        length = step.list.length;
        const now = new Map(step.iterators.map((iterator) => [iterator.name, iterator]));
        for (const iterator of step.iterators) {
            const reverse = now.has(`${iterator.name}.base()`);
            const { name, place, verdict } = iterator;
            if (verdict === 'valid' && !(place >= 0 && place < length)) {
                fault(index, `${name} is valid at ${place}, where no element is`);
            }
            if (verdict === 'past-the-end' && place !== (reverse ? -1 : length)) {
                fault(index, `${name} is past-the-end at ${place}, not at the end`);
            }
            if (verdict === 'invalidated' && !erased) {
                fault(index, `${name} is invalidated before anything was erased`);
            }
            const was = before.get(name);
            if (was === undefined) {
                const made = name === "std::remove's result" ? step.returned === 'std::remove' : declares(text, name);
                if (!made) {
                    fault(index, `${name} appears on a line that does not make it`);
                }
            } else if ((was.place !== place || was.verdict !== verdict) && !names(text, name) && !erases) {
                fault(index, `${name} changed (${was.place} ${was.verdict} to ${place} ${verdict}) on a line that `
                    + 'neither names it nor erases');
            }
        }
        before = now;
    });
    const last = trace.steps.length - 1;
    if (trace.stop) {
        const text = statement(trace.code, trace.steps[last].line);
        for (const involved of trace.stop.involved) {
            if (involved.name !== null && !names(text, involved.name)) {
                fault(last, `the library's message involves ${involved.name}, which the line does not name`);
            }
        }
    }
}

for (const file of files) {
    const trace = JSON.parse(readFileSync(file, 'utf8'));
    try {
        checkTrace(trace);
    } catch (error) {
        console.error(`check-trace.mjs: ${basename(file)}: ${error.message}`);
        process.exit(1);
    }
    console.log(`check-trace.mjs: ${trace.slug}: ${trace.steps.length} steps, each what its line can do`);
}
