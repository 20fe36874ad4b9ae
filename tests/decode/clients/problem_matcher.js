// SPDX-License-Identifier: MIT
// Runs the problem matchers of a tasks.json over the lines of a file with
// JavaScript's own regular expressions, as the editor does, and prints what
// each line gives: FILE|LINE|COLUMN|SEVERITY|MESSAGE (LINE empty for a
// matcher of kind "file", COLUMN empty when the matcher leaves it out). A
// line that more than one matcher takes is an error.
//
//   node problem_matcher.js TASKS_JSON LINES [WORKSPACE]
//
// With WORKSPACE, FILE is the path the editor opens, found as the matcher's
// fileLocation says ("autoDetect": relative to WORKSPACE when that file
// exists, else as an absolute path), followed by |1 when it is a file, |0
// when not.
'use strict';
const fs = require('fs');
const path = require('path');
const [tasksPath, linesPath, workspace] = process.argv.slice(2);
// tasks.json may hold comments on lines of their own, as the editor allows.
const tasksText = fs.readFileSync(tasksPath, 'utf8').split('\n').filter((l) => !/^\s*\/\//.test(l)).join('\n');
const tasks = JSON.parse(tasksText);
const matchers = tasks.tasks.flatMap((t) => [].concat(t.problemMatcher || []));
if (matchers.length === 0)
	throw new Error('no problem matcher in ' + tasksPath);
const group = (match, index) => (index === undefined || match[index] === undefined ? '' : match[index]);

// The file the editor opens for the name a matcher found.
function located(matcher, name) {
	const location = [].concat(matcher.fileLocation || 'relative');
	const isFile = (p) => fs.existsSync(p) && fs.statSync(p).isFile();
	let found;
	if (location[0] === 'absolute')
		found = name;
	else if (location[0] === 'relative')
		found = path.join(location[1] || workspace, name);
	else if (location[0] === 'autoDetect') {
		const relative = path.join(location[1] || workspace, name);
		found = isFile(relative) ? relative : name;
	} else
		throw new Error('unknown fileLocation: ' + location[0]);
	return found + '|' + (isFile(found) ? 1 : 0);
}

const lines = fs.readFileSync(linesPath, 'utf8').split('\n').filter((l) => l !== '');
for (const line of lines) {
	const found = [];
	for (const m of matchers) {
		const p = m.pattern;
		const match = new RegExp(p.regexp).exec(line);
		if (match === null)
			continue;
		const severity = p.severity !== undefined ? match[p.severity] : m.severity;
		const file = workspace === undefined ? group(match, p.file) : located(m, group(match, p.file));
		const lineNumber = p.kind === 'file' ? '' : group(match, p.line);
		found.push([file, lineNumber, group(match, p.column), severity, group(match, p.message)].join('|'));
	}
	if (found.length > 1)
		throw new Error('more than one matcher takes: ' + line);
	console.log(found.length === 1 ? found[0] : 'no match: ' + line);
}
