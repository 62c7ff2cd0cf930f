// SPDX-License-Identifier: MIT
// Reads the pages' code blocks and comments as remark parses the Markdown (so
// a fence inside a list or a quote counts, and a fence shown inside another
// block does not), and what txm makes of them: each test's name, the program
// in force for it (`<!-- !test program ... -->`) and the exit status it must
// end with (`<!-- !test exit N -->`, else 0). From the root of the pages' tree:
//
// node .ci/docs/blocks.mjs [--received FILE] PAGE...
//   holds the pages to the rules below. Prints, for each page, a line "PAGE
//   TESTS RUN REGIONS NOT_RUN" (tab-separated: the txm tests the page
//   declares, its blocks txm runs, its regions, and its blocks not run here);
//   on standard error it names each block not run here, with its reason, and
//   each fault. With --received it writes to FILE a line "PAGE NAME SHA-256"
//   for each test that .ci/docs/block.sh runs, with the digest of the block
//   txm gives it: the record that script must leave of what it read.
// node .ci/docs/blocks.mjs --reader-order
//   prints README.md, then each page it links, in the order of its first link
//   to each: the order in which a reader opens them.
// node .ci/docs/blocks.mjs --shell-blocks DIR PAGE...
//   writes each block that a reader types into a shell (a txm `in` or `check`
//   block in an `sh` fence) to DIR/N.sh, and prints a line "N PAGE LINE
//   STATUS" (tab-separated) for each, STATUS the exit status the page shows.
//
// The rules:
//   - every comment is one line of at most 120 characters, and the lines
//     with a comment are at most 15% of the page's: the source reads as the
//     lesson;
//   - every code block is annotated for txm (`<!-- !test in|out|err|check
//     NAME -->`), stands inside a region that .ci/docs/regions.mjs
//     regenerates, and so compares (`<!-- docs OUTPUT command="..." -->` ...
//     `<!-- /docs -->`), or is marked, on the line just before its fence,
//     `<!-- not run here: REASON -->`;
//   - the README marks no block so: a reader runs each;
//   - REASON is one of these, and what it says holds:
//       installs packages      each command in the block is an installer's
//                              (apt-get, dnf, brew, winget, dpkg -i, ...),
//                              with or without sudo;
//       needs macOS            the block runs macOS's tools (brew, xcode-select);
//       needs Windows          its fence is a Windows shell's (powershell, cmd),
//                              or it runs a Windows tool (winget, setx);
//       run by CI's step NAME  one step of `bash .ci/run --list-steps` is NAME,
//                              and its words, after `env VAR=...`, start with
//                              the block's command's as bash splits them
//                              (running its substitutions);
//   - a region starts at a line's start, and not on the line after prose.
import { spawnSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { existsSync, readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { unified } from 'unified';
import remarkParse from 'remark-parse';

const longestComment = 120;
const mostCommentLines = 0.15;
const blockCheck = '.ci/docs/block.sh';

const comments = (html) => [...html.matchAll(/<!--([\s\S]*?)-->/g)];
const txmCommand = /^!test\s+(\S+)\s*([\s\S]*?)\s*$/;
const txmAnnotation = /^!test\s+(in|out|err|check)\s+\S/;
const notRunHere = /^not run here:\s*([\s\S]*?)\s*$/;
const regionOpen = /^docs\s+\S/;
const regionClose = /^\/docs$/;

let failed = false;
const fail = (page, line, why) => {
    console.error(`${page}:${line}: ${why}`);
    failed = true;
};

// A page's comments (each with its text and first line), its code blocks in
// order (each with the comment just before it, and txm's test where it is
// one's), its regions' opening comments, and its links' targets.
const read = (page) => {
    const text = readFileSync(page, 'utf8');
    const tree = unified().use(remarkParse).parse(text);
    const found = { text, comments: [], blocks: [], regions: [], links: [] };
    // txm's state: the program in force, and the exit status and annotation
    // that wait for the next block.
    let program = null, exit = null, annotation = null;

    const visit = (parent, outerRegion) => {
        let inRegion = outerRegion, previous = null;
        for (const node of parent.children ?? []) {
            if (node.type === 'html') {
                for (const match of comments(node.value)) {
                    const line = node.position.start.line + (node.value.slice(0, match.index).match(/\n/g) ?? []).length;
                    const comment = { text: match[1].trim(), whole: match[0], line };
                    found.comments.push(comment);
                    const test = comment.text.match(txmCommand);
                    if (test?.[1] === 'program') {
                        program = test[2].replace(/#-/g, '-');
                    } else if (test?.[1] === 'exit') {
                        exit = Number.parseInt(test[2], 10);
                    } else if (['in', 'out', 'err', 'check'].includes(test?.[1])) {
                        annotation = { kind: test[1], name: test[2] };
                    }
                    if (regionOpen.test(comment.text)) {
                        found.regions.push({ node, parent, previous });
                        inRegion = true;
                    } else if (regionClose.test(comment.text)) {
                        inRegion = outerRegion;
                    }
                }
            } else if (node.type === 'link' || node.type === 'definition') {
                found.links.push(node.url);
            } else if (node.type === 'code') {
                const last = previous?.type === 'html' ? comments(previous.value).at(-1) : undefined;
                found.blocks.push({
                    line: node.position.start.line, lang: node.lang ?? '', value: node.value, inRegion,
                    before: last?.[1].trim() ?? '',
                    beforeIsLineBefore: previous?.position.end.line === node.position.start.line - 1,
                    test: annotation ? { ...annotation, program, exit } : null,
                });
                // As txm has it, an exit status is the next test's alone.
                if (annotation) {
                    annotation = exit = null;
                }
            }
            visit(node, inRegion);
            previous = node;
        }
    };
    visit(tree, false);
    return found;
};

// The commands of a shell block: its lines, comments left out, split at
// && || ; and |.
const commandsOf = (code) => code.split('\n')
    .map((line) => line.replace(/(^|\s)#.*$/, ''))
    .flatMap((line) => line.split(/&&|\|\||;|\|/))
    .map((command) => command.trim())
    .filter((command) => command !== '');
// A command's program and its words, past sudo and sudo's options.
const toolOf = (command) => {
    let words = command.split(/\s+/);
    if (words[0] === 'sudo') {
        words = words.slice(1);
        while (words[0]?.startsWith('-')) words = words.slice(1);
    }
    return { tool: words[0] ?? '', args: words.slice(1) };
};
const installers = new Set(['apt-get', 'apt', 'aptitude', 'dnf', 'yum', 'zypper', 'pacman', 'apk', 'brew',
    'port', 'winget', 'choco', 'xcode-select']);
// Tools that install a package file only with one of their options.
const packageFileInstallers = {
    dpkg: /^(-i|--install|-r|--remove|-P|--purge)$/,
    rpm: /^(-i|--install|-U|--upgrade|-F|--freshen|-e|--erase)$/,
};
const installs = (command) => {
    const { tool, args } = toolOf(command);
    const option = packageFileInstallers[tool];
    return installers.has(tool) || (option !== undefined && args.some((arg) => option.test(arg)));
};
const systems = {
    macOS: { fences: [], tools: ['brew', 'xcode-select', 'softwareupdate'] },
    Windows: { fences: ['powershell', 'pwsh', 'ps1', 'cmd', 'bat', 'batch'], tools: ['winget', 'choco', 'setx'] },
};
const reasons = ['installs packages', ...Object.keys(systems).map((system) => `needs ${system}`), 'run by CI\'s step NAME'];

// The steps of .ci/run, each with the words of its command, read once.
let steps;
const ciSteps = () => {
    if (steps) return steps;
    const run = spawnSync('bash', ['.ci/run', '--list-steps'], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'inherit'] });
    if (run.error || run.status !== 0) {
        throw new Error(`bash .ci/run --list-steps failed (${run.error ?? `exit status ${run.status ?? run.signal}`})`);
    }
    steps = [];
    for (const line of run.stdout.split('\n')) {
        if (line.startsWith('step\t')) steps.push({ name: line.slice('step\t'.length), words: [] });
        else if (line.startsWith('\t') && steps.length > 0) steps.at(-1).words.push(line.slice(1));
    }
    if (steps.length === 0) throw new Error('bash .ci/run --list-steps listed no step');
    return steps;
};
// A command's words as bash splits them, or null where it is not one
// simple command.
const bashWords = (command) => {
    const split = spawnSync('bash', ['-c', 'set -f; eval "words=($1)" && printf "%s\\0" "${words[@]}"', '_', command],
        { encoding: 'utf8', stdio: ['ignore', 'pipe', 'inherit'] });
    return split.status === 0 && split.stdout !== '' ? split.stdout.split('\0').slice(0, -1) : null;
};

// Why a block not run here is not run, or, where the claim does not hold,
// what is wrong with it.
const notRunFault = (block, reason) => {
    const commands = commandsOf(block.value);
    if (reason === 'installs packages') {
        const other = commands.find((command) => !installs(command));
        if (commands.length === 0) return 'the block has no command';
        return other === undefined ? null : `"${other}" installs no package`;
    }
    const system = reason.match(/^needs (\S+)$/)?.[1];
    if (system !== undefined) {
        const says = systems[system];
        if (says === undefined) return `no other system is known as ${system}: ${Object.keys(systems).join(', ')}`;
        const saysIt = says.fences.includes(block.lang) ||
            commands.some((command) => says.tools.includes(toolOf(command).tool));
        return saysIt ? null : `nothing in the block says it needs ${system}: a fence ` +
            `(${says.fences.join(', ') || 'none known'}) or a tool (${says.tools.join(', ')})`;
    }
    const stepName = reason.match(/^run by CI's step (.+)$/)?.[1];
    if (stepName !== undefined) {
        const named = ciSteps().filter((step) => step.name === stepName);
        if (named.length !== 1) {
            return `${named.length === 0 ? 'no' : named.length} steps of bash .ci/run --list-steps are named "${stepName}"`;
        }
        if (block.value.includes('\n')) return 'a block that a step runs is one command, on one line';
        const words = bashWords(block.value);
        if (words === null) return 'the block is not one command that bash can split into words';
        let stepWords = named[0].words;
        while (stepWords[0] === 'env') {
            stepWords = stepWords.slice(1);
            while (/^[A-Za-z_][A-Za-z0-9_]*=/.test(stepWords[0] ?? '')) stepWords = stepWords.slice(1);
        }
        const runs = words.every((word, i) => stepWords[i] === word);
        return runs ? null : `the step "${named[0].name}" does not run the block's command: it runs ${JSON.stringify(stepWords)}`;
    }
    return `the reason is none of ${reasons.map((wording) => `"${wording}"`).join(', ')}`;
};

const check = (pages, receivedFile) => {
    const received = [];
    for (const page of pages) {
        const found = read(page);
        const names = new Set();
        let run = 0, notRun = 0;

        // The source reads as the lesson.
        const commentLines = new Set();
        for (const comment of found.comments) {
            const lines = comment.whole.split('\n').length;
            for (let i = 0; i < lines; i++) commentLines.add(comment.line + i);
            if (lines > 1) fail(page, comment.line, `a comment of ${lines} lines: make it one`);
            if (comment.whole.length > longestComment) {
                fail(page, comment.line, `a comment of ${comment.whole.length} characters, over ${longestComment}`);
            }
            const test = comment.text.match(txmCommand);
            if (test && ['in', 'out', 'err', 'check'].includes(test[1])) names.add(test[2]);
        }
        const lineCount = found.text.split('\n').length - (found.text.endsWith('\n') ? 1 : 0);
        if (commentLines.size > mostCommentLines * lineCount) {
            fail(page, 1, `${commentLines.size} of its ${lineCount} lines hold a comment, over ` +
                 `${mostCommentLines * 100}%: move what the comments say into the scripts they name`);
        }

        for (const { node, parent, previous } of found.regions) {
            // markdown-magic 4.11 misplaces the text after an indented
            // region, so regions stand at the margin.
            if (node.position.start.column !== 1 && parent.type !== 'paragraph') {
                fail(page, node.position.start.line, 'a region must start at the line\'s start, not indented');
            }
            // A comment that starts a line ends the paragraph above it: a
            // region meant to stand in a sentence would split it.
            if (parent.type !== 'paragraph' && previous?.type === 'paragraph' &&
                previous.position.end.line === node.position.start.line - 1) {
                fail(page, node.position.start.line, 'a region on the line after prose ends the paragraph: put a ' +
                     'blank line before it, or a word before it on its line');
            }
        }

        // Every mark of a block not run here stands just before the block.
        const marked = new Set();
        for (const block of found.blocks) {
            const mark = block.before.match(notRunHere);
            if (mark && block.beforeIsLineBefore) marked.add(block);
        }
        for (const comment of found.comments) {
            if (notRunHere.test(comment.text) &&
                !found.blocks.some((block) => marked.has(block) && block.line === comment.line + 1)) {
                fail(page, comment.line, 'a "not run here" mark that is not on the line just before a code block\'s fence');
            }
        }

        for (const block of found.blocks) {
            const mark = marked.has(block) ? block.before.match(notRunHere) : null;
            if (mark && block.inRegion) {
                fail(page, block.line, 'a block inside a region is compared as its output: it needs no "not run here" mark');
            } else if (block.inRegion) {
                // Its command's output, compared when regenerated.
            } else if (block.test && txmAnnotation.test(block.before)) {
                run++;
                if (block.test.program?.split(/\s+/)[0] === blockCheck && ['in', 'check'].includes(block.test.kind)) {
                    const digest = createHash('sha256').update(`${block.value}\n`).digest('hex');
                    received.push([page, block.test.name, digest].join('\t'));
                }
            } else if (mark) {
                notRun++;
                const fault = page === 'README.md'
                    ? 'the README runs every block it shows: none is "not run here"'
                    : notRunFault(block, mark[1]);
                if (fault === null) {
                    console.error(`${page}:${block.line}: ${block.before}`);
                } else {
                    fail(page, block.line, `${block.before}: ${fault}`);
                }
            } else {
                fail(page, block.line, 'a code block with neither a txm annotation (in, out, err, check) ' +
                     'nor "<!-- not run here: REASON -->" on the line before it');
            }
        }
        console.log([page, names.size, run, found.regions.length, notRun].join('\t'));
    }
    if (receivedFile !== undefined) {
        writeFileSync(receivedFile, received.map((line) => `${line}\n`).join(''));
    }
};

// README.md, and each page it links, first link first.
const readerOrder = () => {
    const pages = ['README.md'];
    for (const url of read('README.md').links) {
        if (/^[a-z][a-z0-9+.-]*:/i.test(url) || url.startsWith('#')) continue;
        const target = path.posix.normalize(decodeURI(url.replace(/[?#].*$/, '')));
        if (target.endsWith('.md') && existsSync(target) && !pages.includes(target)) pages.push(target);
    }
    return pages;
};

const shellBlocks = (directory, pages) => {
    let index = 0;
    for (const page of pages) {
        const { blocks } = read(page);
        // A test's exit status may stand before any of its blocks.
        const exits = new Map();
        for (const { test } of blocks) {
            if (test?.exit != null) exits.set(test.name, test.exit);
        }
        for (const block of blocks) {
            if (block.lang !== 'sh' || block.inRegion || !['in', 'check'].includes(block.test?.kind)) continue;
            index++;
            writeFileSync(path.join(directory, `${index}.sh`), `${block.value}\n`);
            console.log([index, page, block.line, exits.get(block.test.name) ?? 0].join('\t'));
        }
    }
};

const args = process.argv.slice(2);
try {
    if (args[0] === '--reader-order' && args.length === 1) {
        console.log(readerOrder().join('\n'));
    } else if (args[0] === '--shell-blocks' && args.length >= 3) {
        shellBlocks(args[1], args.slice(2));
    } else if (args[0] === '--received' && args.length >= 3) {
        check(args.slice(2), args[1]);
    } else if (args.length >= 1 && !args[0].startsWith('--')) {
        check(args);
    } else {
        console.error('usage: node .ci/docs/blocks.mjs [--received FILE] PAGE... | --reader-order | --shell-blocks DIR PAGE...');
        process.exit(2);
    }
} catch (error) {
    console.error(`docs-blocks.mjs: ${error.message}`);
    process.exit(1);
}
process.exit(failed ? 1 : 0);
