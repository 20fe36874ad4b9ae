// SPDX-License-Identifier: MIT
// Runs the first task of a tasks.json on Linux as the editor does: its
// command through its shell (the task's options.shell, with its args), in
// its cwd (${workspaceFolder} being the folder given), with the global
// options.env added to the environment. Ends with the task's status.
//
//   node run_task.js TASKS_JSON WORKSPACE
'use strict';
const fs = require('fs');
const { spawnSync } = require('child_process');
const [tasksPath, workspace] = process.argv.slice(2);
const text = fs.readFileSync(tasksPath, 'utf8').split('\n').filter((l) => !/^\s*\/\//.test(l)).join('\n');
const tasks = JSON.parse(text);
const task = tasks.tasks[0];
const options = Object.assign({}, tasks.options, task.options);
const resolve = (s) => s.replaceAll('${workspaceFolder}', workspace);
if (options.shell === undefined)
	throw new Error('the task names no shell: the user\'s own would run it');
const env = Object.assign({}, process.env, (tasks.options || {}).env, (task.options || {}).env);
const run = spawnSync(options.shell.executable, [...options.shell.args, task.command],
	{ cwd: resolve(options.cwd), env, stdio: 'inherit' });
process.exit(run.status === null ? 128 : run.status);
