// Runs the problem matchers of a tasks.json over the lines of a file with
// JavaScript's own regular expressions, as the editor does, and prints what
// each line gives: FILE|LINE|COLUMN|SEVERITY|MESSAGE (COLUMN empty when the
// matcher leaves it out). A line that more than one matcher takes is an error.
'use strict';
const fs = require('fs');
const [tasksPath, linesPath] = process.argv.slice(2);
const tasks = JSON.parse(fs.readFileSync(tasksPath, 'utf8'));
const matchers = tasks.tasks.flatMap((t) => [].concat(t.problemMatcher || []));
if (matchers.length === 0)
	throw new Error('no problem matcher in ' + tasksPath);
const group = (match, index) => (index === undefined || match[index] === undefined ? '' : match[index]);
const lines = fs.readFileSync(linesPath, 'utf8').split('\n').filter((l) => l !== '');
for (const line of lines) {
	const found = [];
	for (const m of matchers) {
		const p = m.pattern;
		const match = new RegExp(p.regexp).exec(line);
		if (match === null)
			continue;
		const severity = p.severity !== undefined ? match[p.severity] : m.severity;
		found.push([group(match, p.file), group(match, p.line), group(match, p.column), severity,
			group(match, p.message)].join('|'));
	}
	if (found.length > 1)
		throw new Error('more than one matcher takes: ' + line);
	console.log(found.length === 1 ? found[0] : 'no match: ' + line);
}
