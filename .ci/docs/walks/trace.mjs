// SPDX-License-Identifier: MIT
// One walk's trace (.ci/docs/trace-walks.sh writes one per walk), read and
// checked, and the facts the docs draw from it. What a trace holds is said
// in .ci/docs/tracer/trace.py; in short: each line of the walk that ran is a
// step, with the looks and moves its elements reported, the list after it,
// and each iterator the walk held after it, by name, place and the library's
// verdict.
//
// Exports, each a plain function of a trace, none changing it:
//   readTrace(file)         the trace, checked; throws where it cannot be drawn truly
//   rows(trace)             the walk's looks, one row each, with the loop's words,
//                           and where std::remove returns, a row for its result
//   looks(trace)            the rows that are looks
//   ending(trace)           where the walk ended or the library stopped it
//   skipped(trace)          the elements it went past without looking at them
//   lookedAtOnceEach(trace) whether it looked at each element once
//   erases(trace)           how many elements each erase moved
//   erasedHere(row)         whether a look erased the element it looked at
//   values(list)            a trace's list ([origin, value] pairs) as its values
// A list is [[origin, value], ...]: origin is the element's place at the
// start, which it keeps wherever it moves. A place is an index from begin();
// the list's length is end().
import { readFileSync } from 'node:fs';

const KINDS = ['walk', 'misuses', 'sound', 'right'];
const VERDICTS = ['valid', 'past-the-end', 'invalidated'];

class TraceError extends Error {}

function check(condition, why) {
    if (!condition) {
        throw new TraceError(why);
    }
}

const isInteger = (value) => Number.isInteger(value);
const isList = (list) =>
    Array.isArray(list) && list.every((pair) => Array.isArray(pair) && pair.length === 2 && pair.every(isInteger));

// Every field the drawing reads, of the type it reads: a trace that says
// anything else is not drawn, rather than drawn wrong.
function checkTrace(trace, where) {
    const at = (what) => `${where}: ${what}`;
    check(trace !== null && typeof trace === 'object', at('not a JSON object'));
    for (const field of ['slug', 'name']) {
        check(typeof trace[field] === 'string' && trace[field] !== '', at(`no ${field}`));
    }
    check(KINDS.includes(trace.kind), at(`kind "${trace.kind}" is none of ${KINDS.join(', ')}`));
    check(Array.isArray(trace.code) && trace.code.length > 0 && trace.code.every((line) => typeof line === 'string'),
        at('no code'));
    for (const field of ['start', 'right']) {
        check(Array.isArray(trace[field]) && trace[field].every(isInteger), at(`${field} is not a list of integers`));
    }
    check(Array.isArray(trace.steps) && trace.steps.length > 0, at('no steps'));
    trace.steps.forEach((step, index) => {
        const here = (what) => at(`step ${index + 1}: ${what}`);
        check(isInteger(step.line) && step.line >= 1 && step.line <= trace.code.length,
            here(`line ${step.line} is not a line of the code`));
        check(isList(step.list), here('its list is not [origin, value] pairs'));
        check(step.returned === undefined || typeof step.returned === 'string', here('"returned" is not a name'));
        check(Array.isArray(step.events), here('no events'));
        for (const event of step.events) {
            if ('look' in event) {
                check(isList(event.list), here('a look without its list'));
                check(isInteger(event.look) && event.look >= 0 && event.look < event.list.length,
                    here(`a look at ${event.look}, outside the list`));
            } else {
                check(Array.isArray(event.move) && event.move.length === 2 && event.move.every(isInteger),
                    here(`an event neither a look nor a move: ${JSON.stringify(event)}`));
            }
        }
        check(Array.isArray(step.iterators), here('no iterators'));
        for (const iterator of step.iterators) {
            check(typeof iterator.name === 'string' && iterator.name !== '', here('an iterator without a name'));
            check(isInteger(iterator.place), here(`${iterator.name} has no place`));
            check(VERDICTS.includes(iterator.verdict),
                here(`${iterator.name}'s verdict "${iterator.verdict}" is none of ${VERDICTS.join(', ')}`));
        }
    });
    check(trace.stop === null || typeof trace.stop === 'object', at('"stop" is neither null nor an object'));
    if (trace.stop !== null) {
        check(typeof trace.stop.message === 'string' && trace.stop.message.startsWith('Error:'),
            at('the stop has no "Error:" message'));
        check(typeof trace.stop.plain === 'string' && trace.stop.plain !== '',
            at('the stop does not say what the plain program did'));
    }
}

/** The trace in FILE, checked: throws, saying why, where it cannot be drawn truly. */
export function readTrace(file) {
    let trace;
    try {
        trace = JSON.parse(readFileSync(file, 'utf8'));
    } catch (error) {
        throw new TraceError(`${file}: ${error.message}`);
    }
    checkTrace(trace, file);
    rows(trace); // the rows' own checks
    return trace;
}

/** A list's values, in order. */
export function values(list) {
    return list.map(([, value]) => value);
}

/**
 * The walk's rows, in order: one for each look, and, where std::remove
 * returns, one for its result. Each row:
 *   kind       "look", or "returned" (the step where std::remove returns)
 *   number     the look's count from 1 (a returned row: the looks before it)
 *   step       the index in trace.steps of the step the row is in
 *   line       that step's line (1-based, trace.code[line - 1])
 *   place      where the look looks (null for a returned row); value: the element there
 *   list       the list at the row
 *   iterators  each iterator the walk holds at the row: for a look, as its
 *              line begins (the step before's; none at the first step); for
 *              a returned row, as the call returns
 *   moves      each element moved after the row and before the next, [from, to]
 *              (-1: outside the list, a temporary's)
 *   after      the list at the next row, or where the walk ended
 *   erased     whether the list is shorter at the next row
 *   loop       for a look, what the loop did, in the step table's words:
 *              "advance", "erase and stay (7 moved)", "erase (0 moved)"...
 */
export function rows(trace) {
    const found = [];
    let looked = 0;
    trace.steps.forEach((step, index) => {
        const before = index === 0 ? [] : trace.steps[index - 1].iterators;
        for (const event of step.events) {
            if ('look' in event) {
                looked += 1;
                found.push({
                    kind: 'look', number: looked, step: index, line: step.line, place: event.look,
                    value: event.list[event.look][1], list: event.list, iterators: before, moves: [],
                });
            } else {
                check(found.length > 0,
                    `${trace.slug}: step ${index + 1} moves an element before any look, which no row shows`);
                found[found.length - 1].moves.push(event.move);
            }
        }
        if (step.returned !== undefined) {
            found.push({
                kind: 'returned', number: looked, step: index, line: step.line, place: null, value: null,
                list: step.list, iterators: step.iterators, moves: [],
            });
        }
    });
    const last = trace.steps[trace.steps.length - 1].list;
    let next = null;
    for (let index = found.length - 1; index >= 0; index -= 1) {
        const row = found[index];
        row.after = index + 1 < found.length ? found[index + 1].list : last;
        row.erased = row.after.length < row.list.length;
        if (row.kind === 'look') {
            row.loop = loopWords(row, next);
            next = row.place;
        }
    }
    return found;
}

/** The rows that are looks. */
export function looks(trace) {
    return rows(trace).filter((row) => row.kind === 'look');
}

/**
 * Where the walk ended, or where the library stopped it: its last step.
 *   stopped    whether the library stopped it (then trace.stop says how)
 *   step, line the last step, and its line: the one the walk stopped in
 *   list       the list it leaves, or holds at the stop
 *   iterators  each iterator it holds there
 */
export function ending(trace) {
    const step = trace.steps.length - 1;
    const { line, list, iterators } = trace.steps[step];
    return { stopped: trace.stop !== null, step, line, list, iterators };
}

/**
 * The origins of the elements the walk went past without looking at them:
 * where it ended, every one it never looked at; where the library stopped
 * it, those it never looked at with one it did look at on either side.
 */
export function skipped(trace) {
    const seen = new Set(looks(trace).map((row) => row.list[row.place][0]));
    const { stopped, list } = ending(trace);
    const seenAt = list.map(([origin]) => seen.has(origin));
    const first = seenAt.indexOf(true);
    const last = seenAt.lastIndexOf(true);
    return new Set(list
        .filter(([origin], place) => !seen.has(origin) && (!stopped || (place > first && place < last)))
        .map(([origin]) => origin));
}

/** Whether the walk looked at each element of the start once, and no more. */
export function lookedAtOnceEach(trace) {
    const counts = trace.start.map(() => 0);
    for (const row of looks(trace)) {
        counts[row.list[row.place][0]] += 1;
    }
    return counts.every((count) => count === 1);
}

/** How many elements each erase moved, in order: each row after which the list is shorter. */
export function erases(trace) {
    return rows(trace).filter((row) => row.erased).map((row) => row.moves.length);
}

// Where a look's erase took an element: where the first element moved to,
// or, with none moved, the last place, which the erase took off.
function erasedAt(row) {
    if (row.moves.length === 0) {
        return row.after.length;
    }
    return Math.min(...row.moves.map(([, to]) => to));
}

/** Whether a look erased the element it looked at. */
export function erasedHere(row) {
    return row.erased && erasedAt(row) === row.place;
}

// What the loop did at a look; NEXT is the place of the next look, or null
// at the last look.
function loopWords(row, next) {
    const moved = `(${row.moves.length} moved)`;
    if (row.erased) {
        const at = erasedAt(row);
        const words = at === row.place ? 'erase' : `erase at ${at}`;
        if (next === null) {
            return `${words} ${moved}`;
        }
        return `${words}${next === row.place ? ' and stay ' : `, then on at ${next} `}${moved}`;
    }
    const movedWords = row.moves.length > 0 ? `${row.moves.length} moved` : '';
    if (next === null) {
        return movedWords;
    }
    return `${movedWords === '' ? '' : `${movedWords}, `}${next === row.place + 1 ? 'advance' : `on at ${next}`}`;
}
