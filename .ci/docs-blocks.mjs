// SPDX-License-Identifier: MIT
// Finds every code block of the pages given and what stands right before it,
// as remark parses the Markdown (so a fence inside a list or a quote counts,
// and a fence shown inside another block does not). Each block must be
//   - annotated for txm (`<!-- !test in|out|err|check NAME -->`),
//   - inside a region that .ci/docs-regions.mjs regenerates
//     (`<!-- docs OUTPUT command="..." -->` ... `<!-- /docs -->`), or
//   - marked, on the line just before its fence, `<!-- not run here: REASON -->`.
// Prints, for each page, a line "PAGE TESTS RUN REGIONS NOT_RUN" (tab-separated:
// the txm tests the page declares, its blocks txm runs, its regions, and its
// blocks not runnable here); on standard error it names each block not
// runnable here, with its reason, and each block that is none of the three.
// Usage: node .ci/docs-blocks.mjs PAGE...
import { readFileSync } from 'node:fs';
import { unified } from 'unified';
import remarkParse from 'remark-parse';

const comments = (html) => [...html.matchAll(/<!--([\s\S]*?)-->/g)].map((m) => m[1].trim());
const txmAnnotation = /^!test\s+(in|out|err|check)\s+(\S.*)$/;
const notRunHere = /^not run here:\s*\S/;
const regionOpen = /^docs\s+\S/;
const regionClose = /^\/docs$/;

let failed = false;
const fail = (page, node, why) => {
    console.error(`${page}:${node.position.start.line}: ${why}`);
    failed = true;
};

for (const page of process.argv.slice(2)) {
    const tree = unified().use(remarkParse).parse(readFileSync(page, 'utf8'));
    const names = new Set();
    let run = 0, regions = 0, notRun = 0;

    const walk = (parent) => {
        let inRegion = false;
        let previous = null;
        for (const node of parent.children ?? []) {
            if (node.type === 'html') {
                for (const text of comments(node.value)) {
                    const test = text.match(/^!test\s+(in|out|err|check)\s+(.*\S)\s*$/);
                    if (test) {
                        names.add(test[2]);
                    }
                    if (regionOpen.test(text)) {
                        // markdown-magic 4.11 misplaces the text after an
                        // indented region, so regions stand at the margin.
                        if (node.position.start.column !== 1 && parent.type !== 'paragraph') {
                            fail(page, node, 'a region must start at the line\'s start, not indented');
                        }
                        // A comment that starts a line ends the paragraph
                        // above it: a region meant to stand in a sentence
                        // would split it.
                        if (parent.type !== 'paragraph' && previous?.type === 'paragraph' &&
                            previous.position.end.line === node.position.start.line - 1) {
                            fail(page, node, 'a region on the line after prose ends the paragraph: put a blank ' +
                                 'line before it, or a word before it on its line');
                        }
                        inRegion = true;
                        regions++;
                    } else if (regionClose.test(text)) {
                        inRegion = false;
                    }
                }
            }
            if (node.type === 'code') {
                const before = previous?.type === 'html' ? comments(previous.value).at(-1) ?? '' : '';
                if (inRegion) {
                    // Its command's output, compared when regenerated.
                } else if (txmAnnotation.test(before)) {
                    run++;
                } else if (notRunHere.test(before) &&
                           previous.position.end.line === node.position.start.line - 1) {
                    notRun++;
                    console.error(`${page}:${node.position.start.line}: ${before}`);
                } else {
                    fail(page, node, 'a code block with neither a txm annotation (in, out, err, check) ' +
                         'nor "<!-- not run here: REASON -->" on the line before it');
                }
            }
            walk(node);
            previous = node;
        }
    };
    walk(tree);
    console.log([page, names.size, run, regions, notRun].join('\t'));
}
process.exit(failed ? 1 : 0);
