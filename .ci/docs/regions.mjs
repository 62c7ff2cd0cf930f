// SPDX-License-Identifier: MIT
// Rewrites, in place, every markdown-magic region of the pages given,
//   <!-- docs OUTPUT command="SHELL COMMAND" -->
//   ...
//   <!-- /docs -->
// with what the command prints: it runs with bash from the current directory
// (the root of the tree the pages are in), with this process's environment,
// and the lines between the two comments become exactly its standard output.
// A region also fits in a line of prose, its output then a single line. A
// command that fails or prints nothing fails the run: an empty region would
// check nothing.
// Prints how many regions it regenerated, so that a caller can tell a run
// that found none.
// Usage: node .ci/docs/regions.mjs PAGE...
import { spawnSync } from 'node:child_process';
import { markdownMagic } from 'markdown-magic';

let failed = false;
let regenerated = 0;

const OUTPUT = ({ options, srcPath }) => {
    const where = `${srcPath}: region "${options.command}"`;
    if (typeof options.command !== 'string' || options.command === '') {
        failed = true;
        throw new Error(`${srcPath}: an OUTPUT region with no command="..."`);
    }
    const run = spawnSync('bash', ['-c', options.command], {
        encoding: 'utf8',
        stdio: ['ignore', 'pipe', 'inherit'],
        maxBuffer: 16 * 1024 * 1024,
    });
    if (run.error || run.status !== 0) {
        failed = true;
        throw new Error(`${where} failed (${run.error ?? `exit status ${run.status ?? run.signal}`})`);
    }
    if (run.stdout === '') {
        failed = true;
        throw new Error(`${where} printed nothing`);
    }
    regenerated++;
    // markdown-magic puts the text on lines of its own between the comments;
    // the line break that ends the output is the one before the closing one.
    return run.stdout.replace(/\n$/, '');
};

const pages = process.argv.slice(2);
let result;
try {
    result = await markdownMagic({
        files: pages,
        transforms: { OUTPUT },
        failOnMissingTransforms: true,
        silent: true,
    });
} catch (error) {
    console.error(`docs-regions.mjs: ${error.message}`);
    process.exit(1);
}
for (const error of result.errors ?? []) {
    console.error(`docs-regions.mjs: ${error.message ?? error}`);
    failed = true;
}
console.log(regenerated);
process.exit(failed ? 1 : 0);
