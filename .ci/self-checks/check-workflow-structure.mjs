// SPDX-License-Identifier: MIT
// Reads the hosted workflow as YAML and checks what its jobs must do, step by
// step, rather than what its text contains:
//   readme-commands, on Windows, macOS and Linux: doc/building.md's install
//     lines for Debian and Ubuntu, and for Homebrew, on Linux and macOS; the
//     README's Run and Test commands, each a step of its own that nothing
//     skips, then each
//     system's witnesses, the tests that see a stale iterator, required
//     passed (doc/development.md, "The hosted workflow");
//   full-check: a debian:12 container, privileged; git installed before the
//     checkout, the workspace marked safe for git after it, then bash .ci/run.
// With --safe-directory-commands it prints instead, each followed by a NUL,
// the full-check steps after the checkout that configure git, for
// .ci/self-checks/check-safe-directory.sh to apply.
// Usage: node .ci/self-checks/check-workflow-structure.mjs WORKFLOW RUN_COMMAND TEST_COMMAND APT_LINE BREW_LINE
//        node .ci/self-checks/check-workflow-structure.mjs --safe-directory-commands WORKFLOW
import { readFile } from "node:fs/promises";
import { parse } from "yaml";

const usage = "usage: node .ci/self-checks/check-workflow-structure.mjs WORKFLOW RUN_COMMAND TEST_COMMAND APT_LINE BREW_LINE\n" +
    "       node .ci/self-checks/check-workflow-structure.mjs --safe-directory-commands WORKFLOW";
const args = process.argv.slice(2);
const printSafeDirectory = args[0] === "--safe-directory-commands";
if (printSafeDirectory ? args.length !== 2 : args.length !== 5) {
    console.error(usage);
    process.exit(2);
}
const file = printSafeDirectory ? args[1] : args[0];
const workflow = parse(await readFile(file, "utf8"));

const faults = [];
let checks = 0;
function expect(condition, message) {
    ++checks;
    if (!condition) {
        faults.push(message);
    }
    return condition;
}
const jobs = workflow?.jobs ?? {};
const stepsOf = (name) => (Array.isArray(jobs[name]?.steps) ? jobs[name].steps : []);
const runOf = (step) => (typeof step?.run === "string" ? step.run.trim() : "");
const isCheckout = (step) => typeof step?.uses === "string" && step.uses.startsWith("actions/checkout@");
// A step that nothing can skip or let fail: no condition, no pass on failure.
const unconditional = (step) => step.if === undefined && !step["continue-on-error"];

// The first full-check step that sets safe.directory after the checkout, or -1.
const fullSteps = stepsOf("full-check");
const checkout = fullSteps.findIndex(isCheckout);
const gitConfigSteps = fullSteps.map((step, index) => ({ step, index }))
    .filter(({ step, index }) => checkout >= 0 && index > checkout && /^git config\b/.test(runOf(step)));

if (printSafeDirectory) {
    for (const { step } of gitConfigSteps) {
        process.stdout.write(`${runOf(step)}\0`);
    }
    process.exit(0);
}

const [, runCommand, testCommand, aptLine, brewLine] = args;
expect(workflow?.on?.push !== undefined && workflow?.on?.pull_request !== undefined,
    "the workflow runs on push and pull_request");

// readme-commands
{
    const name = "readme-commands";
    const job = jobs[name];
    const steps = stepsOf(name);
    if (expect(job !== undefined, `there is a job ${name}`)) {
        expect(job.if === undefined && !job["continue-on-error"], `${name} has no condition and no continue-on-error`);
        // Settings of the job or the workflow would reach the README's steps
        // unseen: a build type, a working directory, a shell.
        expect(job.env === undefined && job.defaults === undefined && workflow.env === undefined &&
            workflow.defaults === undefined, `${name} runs with no env or defaults of its own or the workflow's`);
        const os = job.strategy?.matrix?.os;
        expect(job["runs-on"] === "${{ matrix.os }}", `${name} runs on \${{ matrix.os }}`);
        expect(job.strategy?.matrix?.include === undefined && job.strategy?.matrix?.exclude === undefined,
            `${name}'s matrix has no include or exclude`);
        for (const prefix of ["windows-", "macos-", "ubuntu-"]) {
            expect(Array.isArray(os) && os.some((label) => String(label).startsWith(prefix)),
                `${name}'s matrix runs on a ${prefix}* runner`);
        }
    }
    const checkoutAt = steps.findIndex(isCheckout);
    expect(checkoutAt >= 0, `${name} checks out the sources`);
    // Each README command: exactly one step whose whole run is the command,
    // after the checkout, in each system's own shell, and nothing skips it.
    const commandAt = {};
    for (const [section, command] of [["Run", runCommand], ["Test", testCommand]]) {
        const at = steps.map((step, index) => ({ step, index })).filter(({ step }) => runOf(step) === command);
        if (expect(at.length === 1, `${name} runs the README's ${section} command, word for word, in one step (found ${at.length}): ${command}`)) {
            const { step, index } = at[0];
            commandAt[section] = index;
            expect(unconditional(step), `${name}'s ${section} step has no if: and no continue-on-error`);
            expect(step.shell === undefined && step["working-directory"] === undefined && step.env === undefined,
                `${name}'s ${section} step runs in the system's own shell, at the top, with no env of its own`);
            expect(index > checkoutAt && checkoutAt >= 0, `${name}'s ${section} step comes after the checkout`);
        }
    }
    expect(commandAt.Run === undefined || commandAt.Test === undefined || commandAt.Run < commandAt.Test,
        `${name} runs the Run command before the Test command`);
    // What a user copies from doc/building.md, on the system it is for.
    for (const [system, line] of [["Linux", aptLine], ["macOS", brewLine]]) {
        const at = steps.findIndex((step) => runOf(step) === line);
        if (expect(at >= 0, `${name} installs on ${system} with doc/building.md's line, word for word: ${line}`)) {
            const step = steps[at];
            expect(String(step.if ?? "").replace(/\s+/g, " ").trim() === `runner.os == '${system}'` && !step["continue-on-error"],
                `${name}'s install line for ${system} runs there, and a failure fails the job`);
            expect(at > checkoutAt && at < (commandAt.Run ?? -1), `${name} installs on ${system} before the Run command`);
        }
    }

    // The witnesses: on each system, the kinds (tests/CMakeLists.txt's labels)
    // that require-passed.sh must see passed in each configuration, after the
    // Test command's build.
    const witnesses = {
        Linux: { Release: ["witness-iterator-checking", "witness-cppcheck"] },
        macOS: { Release: ["witness-cppcheck"] },
        Windows: { Release: ["witness-iterator-checking"], Debug: ["witness-iterator-checking"] },
    };
    for (const [system, configs] of Object.entries(witnesses)) {
        const required = {};
        steps.forEach((step, index) => {
            const condition = step.if === undefined ? undefined : String(step.if).replace(/\s+/g, " ").trim();
            const runsHere = condition === undefined || condition === `runner.os == '${system}'`;
            if (!runsHere || step["continue-on-error"] || index <= (commandAt.Test ?? Infinity)) {
                return;
            }
            const lines = runOf(step).split("\n").map((line) => line.trim()).filter((line) => line !== "");
            // PowerShell, Windows' default, fails a step by its last line only.
            if (lines.length > 1 && system === "Windows" && step.shell !== "bash") {
                return;
            }
            // Only a step that is nothing but such lines counts: anything else
            // on them, or beside them (|| true, exit 0), could pass it anyway.
            const matches = lines.map((line) =>
                /^bash \.ci\/require-passed\.sh build (\S+)((?: [A-Za-z0-9_.\/-]+)+)$/.exec(line));
            if (!matches.every((match) => match)) {
                return;
            }
            for (const match of matches) {
                (required[match[1]] ??= new Set());
                for (const label of match[2].trim().split(/\s+/)) {
                    required[match[1]].add(label);
                }
            }
        });
        for (const [config, labels] of Object.entries(configs)) {
            for (const label of labels) {
                expect(required[config]?.has(label) === true,
                    `${name} requires the tests labelled ${label} passed in ${config} on ${system}, after the Test command, in a step that runs there`);
            }
        }
    }
}

// full-check
{
    const name = "full-check";
    const job = jobs[name];
    if (expect(job !== undefined, `there is a job ${name}`)) {
        expect(job.if === undefined && !job["continue-on-error"], `${name} has no condition and no continue-on-error`);
        expect(/^ubuntu-/.test(String(job["runs-on"])), `${name} runs on an ubuntu-* runner, which runs containers`);
        expect(job.container?.image === "debian:12", `${name} runs in the debian:12 image`);
        expect(String(job.container?.options ?? "").split(/\s+/).includes("--privileged"),
            `${name}'s container is --privileged, for reprotest's FUSE mount and namespaces`);
    }
    expect(checkout >= 0, `${name} checks out the sources`);
    const gitInstall = fullSteps.findIndex((step) => /\bapt-get install\b.*(^|\s)git(\s|$)/m.test(runOf(step)));
    if (expect(gitInstall >= 0, `${name} installs git with apt-get`)) {
        expect(unconditional(fullSteps[gitInstall]), `${name}'s git install has no if: and no continue-on-error`);
        expect(gitInstall < checkout, `${name} installs git before the checkout, which otherwise leaves no repository`);
    }
    // Whether git honours it is .ci/self-checks/check-safe-directory.sh's to show.
    const safe = gitConfigSteps.find(({ step }) =>
        /\bsafe\.directory\b/.test(runOf(step)) && /\$\{?GITHUB_WORKSPACE\b/.test(runOf(step)));
    const ciRun = fullSteps.map((step, index) => ({ step, index })).filter(({ step }) => runOf(step) === "bash .ci/run");
    if (expect(safe !== undefined, `${name} marks "$GITHUB_WORKSPACE" safe for git after the checkout`)) {
        expect(unconditional(safe.step), `${name}'s safe directory step has no if: and no continue-on-error`);
    }
    if (expect(ciRun.length === 1, `${name} runs bash .ci/run in one step (found ${ciRun.length})`)) {
        expect(unconditional(ciRun[0].step), `${name}'s bash .ci/run has no if: and no continue-on-error`);
        expect(ciRun[0].index > (safe?.index ?? Infinity), `${name} runs bash .ci/run after the safe directory`);
    }
}

for (const fault of faults) {
    console.error(`${file}: ${fault}`);
}
if (faults.length > 0) {
    process.exit(1);
}
console.log(`${file}: the jobs' structure holds (${checks} checks)`);
