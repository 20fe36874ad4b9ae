#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The shipped build recipes run for real on the stand-in DOS assembler in
# DOSBox: the Makefile rule (make) and the GitHub Actions workflow's steps
# (github), each red on a failing build and green on a clean one.
#
#   recipes_test.sh make|github BIN_DIR SOURCE_DIR [SARIF_VALIDATOR]
#
# BIN_DIR holds the built asmfilter, asmfilter-decode and asmfilter-dosbox.
set -uo pipefail
recipe=$1
bin=$(cd "$2" && pwd)
source=$(cd "$3" && pwd)
validator=${4:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export PATH="$bin:$PATH"

. "$source/tests/dosbox/project.sh"
prepare_standin

# Runs the shipped Makefile in the project folder $1 with the stand-in as
# the assembler (further make arguments follow); its output in $work/out,
# its status in $status.
run_make() {
	local project=$1
	shift
	make --no-print-directory -C "$project" -f "$source/ci/Makefile" 'ASSEMBLER=D:\\ASM.COM' \
		"DOSBOX_OPTIONS=--mount 'D=$tools'" "$@" >"$work/out" 2>&1
	status=$?
}

make_rule() {
	local project="$work/my project"
	make_project "$project"
	# Errors: red, the decoder's lines shown, and the object file the
	# assembler wrote anyway is taken away, so that the next run is red too.
	for run in first second; do
		run_make "$project"
		[ "$status" -ne 0 ] || check_failed "make on a build with errors ($run run) ended with 0: $(cat "$work/out")"
		grep -q '^main.asm:4:.*error: Fehler : Unbekannter Befehl "MOVX"' "$work/out" ||
			check_failed "make ($run run) does not show the error: $(cat "$work/out")"
		[ ! -e "$project/MAIN.OBJ" ] || check_failed "a failed make ($run run) left MAIN.OBJ behind"
	done

	# Clean (warnings and notes only): green, then up to date.
	make_project "$project" clean
	run_make "$project"
	[ "$status" -eq 0 ] || check_failed "make on a clean build ended with $status: $(cat "$work/out")"
	grep -q '^über.inc:3:.*warning: ' "$work/out" || check_failed "make does not show the warning: $(cat "$work/out")"
	[ -f "$project/MAIN.OBJ" ] || check_failed "a clean make made no MAIN.OBJ"
	run_make "$project"
	[ "$status" -eq 0 ] && grep -q 'is up to date' "$work/out" ||
		check_failed "make after a clean build: $status, $(cat "$work/out")"

	# As the user met it: after a good make, an error is made in the source
	# and assembled by another route that leaves the object behind (the
	# editor's pipeline, the language server's make -s asm-log); make must
	# assemble again and fail, not say "up to date". Each route is run under
	# dash, as Vim and make run a command.
	for route in pipeline asm-log; do
		make_project "$project" clean
		run_make "$project"
		[ "$status" -eq 0 ] || check_failed "make on a clean build ($route) ended with $status: $(cat "$work/out")"
		make_project "$project"
		if [ "$route" = pipeline ]; then
			(cd "$project" && dash -c "asmfilter-dosbox --mount 'D=$tools' 'D:\\ASM.COM' MAIN.ASM | asmfilter-decode --drive C=.") \
				>"$work/out" 2>&1
		else
			run_make "$project" -s asm-log
		fi
		[ -e "$project/MAIN.OBJ" ] || [ "$route" = asm-log ] ||
			check_failed "the stand-in left no MAIN.OBJ after errors: the fault cannot be shown"
		run_make "$project"
		[ "$status" -ne 0 ] && ! grep -q 'up to date' "$work/out" ||
			check_failed "make after errors assembled by the $route ended with $status: $(cat "$work/out")"
	done

	# The assembler fails with no error message (its errorlevel alone): only
	# the pipeline's status tells, and it must.
	rm -f "$project/MAIN.OBJ"
	run_make "$project" 'ASSEMBLER=D:\\ASM.COM /E:3'
	[ "$status" -ne 0 ] || check_failed "make ended with 0 when the assembler ended with 3: $(cat "$work/out")"
	# A fatal error (an include that is missing): red, in its own words.
	printf 'INCLUDE FEHLT.INC\r\n' >"$project/main.asm"
	run_make "$project"
	[ "$status" -ne 0 ] || check_failed "make ended with 0 on a fatal error: $(cat "$work/out")"
	grep -q 'error: .*Include-Datei FEHLT.INC nicht gefunden' "$work/out" ||
		check_failed "make does not show the fatal error's words: $(cat "$work/out")"

	# The language server's build: the console log alone, with the
	# assembler's status.
	make_project "$project" clean
	run_make "$project" -s asm-log
	[ "$status" -eq 0 ] && grep -q '^Assembliere MAIN.ASM'$'\r''$' "$work/out" && ! grep -q 'note:' "$work/out" ||
		check_failed "make -s asm-log on a clean build: $status, $(cat "$work/out")"
	run_make "$project" -s asm-log 'ASSEMBLER=D:\\ASM.COM /E:3'
	[ "$status" -ne 0 ] || check_failed "make -s asm-log ended with 0 when the assembler ended with 3"
}

# Runs the workflow's steps in the repository $1 as GitHub's runner would:
# each `run` with `bash --noprofile --norc -eo pipefail`, in the repository's
# root, with the workflow's env (PROJECT set to $2, the stand-in as the
# assembler); a step with no `if` only while all went well, one with
# `!cancelled()` always. The install step and the actions (`uses`) are left
# out: the programs are on PATH and the SARIF is checked here. Prints each
# step's name and status, and each step's output into $work/step-N.
run_workflow() {
	local repository=$1 project=$2
	python3 - "$source/ci/github-workflow.yml" "$repository" "$project" "$work" <<'END'
import os, subprocess, sys, yaml
workflow_path, repository, project, work = sys.argv[1:]
with open(workflow_path) as f:
    workflow = yaml.safe_load(f)
assert workflow['defaults']['run']['shell'] == 'bash', 'the steps must run in bash (pipefail)'
env = dict(os.environ)
env.update({k: str(v) for k, v in workflow['env'].items()})
env['PROJECT'] = project
env['ASSEMBLER'] = 'D:\\ASM.COM'
failed = False
for number, step in enumerate(workflow['jobs']['assemble']['steps']):
    if 'uses' in step or step.get('name', '').startswith('Install'):
        continue
    condition = step.get('if')
    assert condition in (None, '${{ !cancelled() }}'), condition
    if condition is None and failed:
        print('%s|skipped' % step['name'])
        continue
    with open('%s/step-%d' % (work, number), 'w') as out:
        status = subprocess.run(['bash', '--noprofile', '--norc', '-eo', 'pipefail', '-c', step['run']],
                                cwd=repository, env=env, stdout=out, stderr=subprocess.STDOUT).returncode
    failed = failed or status != 0
    print('%s|%d' % (step['name'], status))
END
}

# Checks that each path the workflow's annotations (file $2) and SARIF log
# name is relative to the repository $1 and names a file there.
check_paths() {
	local repository=$1 annotations=$2
	python3 - "$repository" "$annotations" <<'END' || check_failed "the workflow's paths (above)"
import json, os, re, sys, urllib.parse
repository, annotations = sys.argv[1:]
faults = 0
paths = [m.group(1) for m in re.finditer(r'^::\w+ file=([^,:]*)', open(annotations).read(), re.M)]
sarif = json.load(open(os.path.join(repository, 'asm.sarif')))
for result in sarif['runs'][0].get('results', []):
    for location in result.get('locations', []):
        paths.append(urllib.parse.unquote(location['physicalLocation']['artifactLocation']['uri']))
if not paths:
    print('no path at all'); faults += 1
for path in paths:
    if path.startswith('file:') or os.path.isabs(path) or not os.path.isfile(os.path.join(repository, path)):
        print('not a file relative to the repository root:', path); faults += 1
sys.exit(faults)
END
}

# Runs the workflow's steps on the project $3 in the repository $2 and
# compares each step's name and status with standard input; $1 says which
# build it is.
workflow_gives() {
	run_workflow "$2" "$3" >"$work/steps" || fail "the workflow's steps could not be run"
	diff -u - "$work/steps" >&2 || check_failed "the workflow's steps on $1 (above)"
}

github_workflow() {
	[ -n "$validator" ] && [ -x "$validator" ] ||
		fail "the SARIF validator is missing ('$validator'): run 'bash scripts/deps.sh test'"
	# The project in a subfolder of the repository, the assembler in tools/.
	local repository="$work/repo" project="firm ware"
	mkdir -p "$repository/tools"
	cp "$tools/ASM.COM" "$repository/tools/"
	make_project "$repository/$project"

	workflow_gives "a build with errors" "$repository" "$project" <<'END'
Assemble in DOSBox|1
Annotate the files|4
SARIF for code scanning|0
END
	grep -q '^::error file=firm ware/main.asm,line=4' "$work/step-3" ||
		check_failed "no annotation of the error: $(cat "$work/step-3")"
	check_paths "$repository" "$work/step-3"
	"$validator" validate "$repository/asm.sarif" -o "$work/validation.sarif" --log ForceOverwrite >"$work/validator.log" 2>&1 ||
		{
			cat "$work/validator.log" >&2
			check_failed "the workflow's SARIF does not validate"
		}

	# The console log is kept as an artifact.
	python3 - "$source/ci/github-workflow.yml" <<'END' || check_failed "the workflow keeps no console log"
import sys, yaml
steps = yaml.safe_load(open(sys.argv[1]))['jobs']['assemble']['steps']
sys.exit(0 if any(s.get('uses', '').startswith('actions/upload-artifact@') and s['with']['path'] == 'asm.log'
                  and s.get('if') == '${{ !cancelled() }}' for s in steps) else 1)
END

	# A fatal error: its words reach the annotations.
	printf 'INCLUDE FEHLT.INC\r\n' >"$repository/$project/main.asm"
	workflow_gives "a fatal error" "$repository" "$project" <<'END'
Assemble in DOSBox|2
Annotate the files|4
SARIF for code scanning|0
END
	grep -q '^::error .*Include-Datei FEHLT.INC nicht gefunden' "$work/step-3" ||
		check_failed "the fatal error's words are not annotated: $(cat "$work/step-3")"

	make_project "$repository/$project" clean
	workflow_gives "a clean build" "$repository" "$project" <<'END'
Assemble in DOSBox|0
Annotate the files|0
SARIF for code scanning|0
END
	check_paths "$repository" "$work/step-3"
}

case "$recipe" in
make) make_rule ;;
github) github_workflow ;;
*) fail "no such recipe: $recipe" ;;
esac
[ "$failures" -eq 0 ] || fail "$failures checks failed"
echo "$recipe recipe: ok"
